#pragma once

#include <QObject>

class QSocketNotifier;

namespace oravel {

// SIGTERM (sent at logout) and SIGINT become `requested` on the main thread,
// which the program answers with its normal quit, so the termination steps
// run on aboutToQuit as for any other exit. The handler only writes a byte.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void requested();

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace oravel
