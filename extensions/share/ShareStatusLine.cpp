#include "extensions/share/ShareStatusLine.h"

#include "extensions/common/CompanionApplication.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

namespace oravel {

namespace {

constexpr int failureShownMs = 6000;

} // namespace

ShareStatusLine::ShareStatusLine(bool withWindow)
{
    if (!withWindow)
        return;
    m_window = std::make_unique<QLabel>(QStringLiteral("Sending to Oravel…"));
    m_window->setWindowTitle(QStringLiteral("Oravel"));
    m_window->setAlignment(Qt::AlignCenter);
    m_window->setWordWrap(true);
    m_window->setMargin(12);
    m_window->setFixedSize(320, 80);
    m_window->setWindowFlag(Qt::Dialog);
}

ShareStatusLine::~ShareStatusLine() = default;

void ShareStatusLine::show()
{
    if (!m_window) {
        printLine(QStringLiteral("Sending to Oravel…"));
        return;
    }
    m_window->show();
    // Painted before the deposit holds the thread.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ShareStatusLine::showFailure(const QString &sentence)
{
    // Also with a window: whoever started the program from a terminal or a
    // script reads the reason there.
    printLine(sentence);
    if (!m_window)
        return;
    m_window->setText(sentence);
    m_window->show();
    QEventLoop loop;
    QTimer::singleShot(failureShownMs, &loop, &QEventLoop::quit);
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace oravel
