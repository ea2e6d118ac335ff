#pragma once

#include "accounts/CloudProcessingPolicy.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace oravel {

// What the backend declares, through "v1/capabilities", about how it handles
// content; held against the consent policy before any content is sent.
struct CloudProcessingCapability {
    struct Privacy {
        struct Processor {
            QString id;
            bool verified = false;
            friend bool operator==(const Processor &, const Processor &) = default;
        };

        std::optional<bool> strictModeEnforced;
        bool verifiedZeroContentRetention = false;
        QString policyRevision;
        std::optional<QString> verifiedUntil;
        QList<Processor> processors;
        friend bool operator==(const Privacy &, const Privacy &) = default;
    };

    struct Stream {
        qint64 version = 0;
        QString path;
        bool atomicSlots = false;
        std::optional<bool> providerWorkMustSerialize;
        friend bool operator==(const Stream &, const Stream &) = default;
    };

    qint64 version = 0;
    Privacy cloudPrivacy;
    Stream interpretationStream;

    // None when the body is not such a record (a required member missing or
    // any member of the wrong type).
    static std::optional<CloudProcessingCapability> decode(const QByteArray &body);

    [[nodiscard]] bool isUsable() const;
    [[nodiscard]] bool allows(CloudProcessingPolicy policy, const QDateTime &now) const;
    // Absent counts as true.
    [[nodiscard]] bool providerWorkMustSerialize() const
    {
        return interpretationStream.providerWorkMustSerialize.value_or(true);
    }

    friend bool operator==(const CloudProcessingCapability &, const CloudProcessingCapability &) = default;
};

// An internet date-time ("2026-12-21T10:00:00Z", "…:00.250+01:00").
std::optional<QDateTime> parseInternetDateTime(const QString &text);

} // namespace oravel
