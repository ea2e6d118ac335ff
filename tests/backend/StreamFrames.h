#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

// Well-formed frames of a streamed interpretation reply, for tests to bend.
namespace oravel::test::frames {

inline QByteArray encode(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline QJsonObject start(const QStringList &ids, std::optional<bool> requiresTerminal = false)
{
    QJsonObject frame { { QStringLiteral("type"), QStringLiteral("start") }, { QStringLiteral("version"), 1 },
        { QStringLiteral("slotIds"), QJsonArray::fromStringList(ids) } };
    if (requiresTerminal)
        frame.insert(QStringLiteral("requiresTerminalBeforeTTS"), *requiresTerminal);
    return frame;
}

inline QJsonObject processor(
    const QString &status = QStringLiteral("primary"), const QString &provider = QStringLiteral("openai"))
{
    return { { QStringLiteral("status"), status }, { QStringLiteral("provider"), provider } };
}

inline QJsonObject slot(int index, const QString &id, const QStringList &newlyExpanded = {},
    const QString &spoken = QStringLiteral("Spoken text."))
{
    return { { QStringLiteral("type"), QStringLiteral("slot") }, { QStringLiteral("index"), index },
        { QStringLiteral("slot"),
            QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("spoken"), spoken },
                { QStringLiteral("fallback"), false } } },
        { QStringLiteral("newlyExpanded"), QJsonArray::fromStringList(newlyExpanded) },
        { QStringLiteral("textInterpretation"), processor() } };
}

inline QJsonObject done(int slotCount, const QStringList &newlyExpanded = {})
{
    return { { QStringLiteral("type"), QStringLiteral("done") }, { QStringLiteral("version"), 1 },
        { QStringLiteral("slotCount"), slotCount },
        { QStringLiteral("newlyExpanded"), QJsonArray::fromStringList(newlyExpanded) } };
}

inline QJsonObject error(const QString &code)
{
    return { { QStringLiteral("type"), QStringLiteral("error") }, { QStringLiteral("code"), code } };
}

inline QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

inline QList<QByteArray> lines(const QList<QJsonObject> &objects)
{
    QList<QByteArray> result;
    for (const QJsonObject &object : objects)
        result.append(encode(object) + '\n');
    return result;
}

} // namespace oravel::test::frames
