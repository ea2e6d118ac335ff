#pragma once

#include "shared/handoff/SharedInboxItem.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <optional>

namespace oravel {

// The folder the program shares with its companion programs, and its
// "Inbox": one folder per handed-over item, named by the item's id, holding
// "item.json" (written last) and, for a file, its copy.
struct SharedInbox {
    static constexpr auto groupIdentifier = "group.app.oravel.shared";
    static constexpr auto inboxFolderName = "Inbox";
    static constexpr auto itemFileName = "item.json";
    // The largest record read: room for the longest text a reading takes (4 million
    // characters, each at most six bytes once written as JSON) and the other fields.
    static constexpr qint64 recordSizeLimit = 24'000'000 + 64 * 1024;

    using Item = SharedInboxItem;
    // A readable item and, when it names a file, that file's URL.
    struct ReadItem {
        Item item;
        std::optional<QUrl> fileURL;
    };

    // $XDG_DATA_HOME/oravel/group.app.oravel.shared, created with mode 0700
    // when missing; nothing when it cannot be created or is a link.
    [[nodiscard]] static std::optional<QString> containerURL();

    // Hands over a text or a file (a single file or a folder tree): exactly one
    // of them is given. Returns the new item's id; nothing when the deposit
    // failed, which leaves no item folder behind. Any thread.
    [[nodiscard]] static std::optional<QString> deposit(
        const std::optional<QString> &text, const std::optional<QUrl> &fileURL);

    // Deletes the item folder; an id that is no UUID deletes nothing.
    static void remove(const QString &id);

    // The program's reader of one item. Only an item that lies wholly inside
    // its own folder is read: the record's id must equal the folder's name,
    // and a file must be an entry of that folder, not a link. A refused item
    // stays where it is (start-up removes it once it is old).
    [[nodiscard]] static std::optional<ReadItem> read(const QString &id);

    // Whether the item's record is a regular file past recordSizeLimit: read
    // refuses it without decoding it.
    [[nodiscard]] static bool hasOversizedRecord(const QString &id);

    // Removes the items whose folders were last changed before the cutoff:
    // those left over by a crashed deposit or never woken for.
    static void removeItemsOlderThan(const QDateTime &cutoff);

    // Whether `path` is a link where a folder of the container (the container
    // itself, "Sessions", "Inbox") should be: such a folder is not the
    // program's, and nothing is read, written or deleted through it. The first
    // time a path is found so, one line of the log says it. Any thread.
    [[nodiscard]] static bool isLinkedFolder(const QString &path);

    // A 36-character UUID text in either letter case.
    [[nodiscard]] static bool isItemID(const QString &id);
};

} // namespace oravel
