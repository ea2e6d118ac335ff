#pragma once

#include "app/SelectionItem.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace oravel {

// The one running instance per session: it owns "app.oravel.mac" on the
// session bus and serves org.freedesktop.Application and Read Selection at
// /app/oravel/mac; a later start hands its request over and exits. The bus
// is per user, so nothing else can reach the instance.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    static constexpr auto serviceName = "app.oravel.mac";
    static constexpr auto objectPath = "/app/oravel/mac";
    static constexpr auto applicationInterface = "org.freedesktop.Application";
    static constexpr auto servicesInterface = "app.oravel.mac.Services";
    static constexpr auto nothingReadableError = "app.oravel.mac.Error.NothingReadable";
    // Requests from outside beyond these sizes are dropped.
    static constexpr qsizetype uriLengthLimit = 65'536;
    static constexpr qsizetype uriCountLimit = 1024;
    // The launcher's action that reads the clipboard.
    static constexpr auto readClipboardAction = "read-clipboard";

    enum class Claim { owned, elsewhere, noBus };

    // Answers the sentence for a selection with nothing readable in it.
    using SelectionHandler = std::function<std::optional<QString>(const SelectionItems &)>;

    explicit SingleInstance(QDBusConnection bus, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Serves the object, then takes the name unless another instance has it.
    [[nodiscard]] Claim claim();
    void setSelectionHandler(SelectionHandler handler) { m_selectionHandler = std::move(handler); }

    // Whether another process owns the name now.
    [[nodiscard]] static bool isRunning(const QDBusConnection &bus);
    // The calls a later start makes on the running instance. Each answers
    // the error message, or none on success.
    [[nodiscard]] static std::optional<QString> callOpen(
        const QDBusConnection &bus, const QStringList &uris, const QVariantMap &platformData);
    [[nodiscard]] static std::optional<QString> callActivate(
        const QDBusConnection &bus, const QVariantMap &platformData);
    [[nodiscard]] static std::optional<QString> callActivateAction(
        const QDBusConnection &bus, const QString &name, const QVariantMap &platformData);
    [[nodiscard]] static std::optional<QString> callReadSelection(
        const QDBusConnection &bus, const SelectionItems &items);
    // The URIs within the size limits; longer ones are dropped, and those past the count.
    [[nodiscard]] static QStringList cappedURIs(const QStringList &uris);

    // The served calls.
    void activate(const QVariantMap &platformData);
    void open(const QStringList &uris, const QVariantMap &platformData);
    void activateAction(const QString &name, const QVariantMap &platformData);
    void readSelection(const SelectionItems &items, const QDBusMessage &message);

Q_SIGNALS:
    // The program should come to the front; the token lets the desktop allow it.
    void activationRequested(const QString &activationToken);
    void openRequested(const QStringList &uris);
    // A desktop action of the launcher entry, by name ("read-clipboard").
    void actionRequested(const QString &name);

private:
    QDBusConnection m_bus;
    SelectionHandler m_selectionHandler;
    bool m_registered = false;
};

// org.freedesktop.Application, as freedesktop.org's desktop entry standard defines it.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit ApplicationAdaptor(SingleInstance *instance);

public Q_SLOTS:
    void Activate(const QVariantMap &platform_data);
    void Open(const QStringList &uris, const QVariantMap &platform_data);
    void ActivateAction(
        const QString &action_name, const QVariantList &parameter, const QVariantMap &platform_data);

private:
    SingleInstance *m_instance;
};

// Read Selection: the selection's formats as (MIME type, bytes) pairs.
class ServicesAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.oravel.mac.Services")

public:
    explicit ServicesAdaptor(SingleInstance *instance);

public Q_SLOTS:
    void ReadSelection(const QList<oravel::SelectionItem> &selection, const QDBusMessage &message);

private:
    SingleInstance *m_instance;
};

} // namespace oravel
