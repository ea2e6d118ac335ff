#pragma once

#include "model/ListeningSession.h"
#include "ui/MarkdownTranscript.h"
#include "ui/ThemeColors.h"

#include <QAbstractListModel>
#include <QVariantList>
#include <optional>
#include <utility>
#include <vector>

namespace oravel {

// The display blocks of one reading, one row per block, built once per
// change of the reading. The highlighted slot moves by dataChanged of the
// rows it leaves and enters, so a long reading highlights without rebuilding.
class TranscriptModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY isEmptyChanged)

public:
    enum Role {
        BlockIdRole = Qt::UserRole + 1,
        KindRole,
        LevelRole,
        MarkerRole,
        IsFirstRole,
        ParagraphStartRole,
        CalloutLabelRole,
        CreditedRole,
        RowsRole,
        HighlightedIdsRole,
    };

    struct CalloutHeader {
        QString label;
        bool credited = false;
    };

    explicit TranscriptModel(QObject *parent = nullptr);

    // A reading whose blocks stay the same updates its rows in place.
    void setSession(const ListeningSession &session);
    // The player's current sentence while it holds this reading; none
    // otherwise. Every sentence of the slot holding it is highlighted.
    void setCurrentSentence(std::optional<qint64> index);
    void setColors(const ThemeColors &colors);

    [[nodiscard]] const ListeningSession &session() const { return m_session; }
    [[nodiscard]] const QList<MarkdownTranscript::Block> &blocks() const { return m_blocks; }
    [[nodiscard]] bool isEmpty() const { return m_session.sentences.isEmpty(); }
    [[nodiscard]] bool isHighlighted(qint64 sentenceID) const;
    // The row of the first block holding the sentence; none when no block does.
    [[nodiscard]] std::optional<int> rowOfSentence(qint64 sentenceID) const;
    Q_INVOKABLE [[nodiscard]] int scrollRow(qint64 sentenceIndex) const;

    // Whether two versions of a sentence look the same (audio aside).
    [[nodiscard]] static bool drawsTheSame(const Sentence &a, const Sentence &b);
    [[nodiscard]] static CalloutHeader calloutHeader(SlotKind kind, const Sentence &first);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void isEmptyChanged();

private:
    [[nodiscard]] bool updateInPlace(const ListeningSession &session);
    void rebuild(const ListeningSession &session);
    [[nodiscard]] QVariantList rows(const MarkdownTranscript::Block &block) const;
    [[nodiscard]] QVariantMap sentenceRow(const Sentence &sentence, MarkdownTranscript::BlockKind kind) const;
    [[nodiscard]] QVariantMap styledRow(qint64 sentenceID, const QString &markdown) const;
    [[nodiscard]] QVariantList highlightedIDs(const MarkdownTranscript::Block &block) const;
    [[nodiscard]] std::optional<qsizetype> slotOf(qint64 sentenceID) const;
    void markRowsOfSlot(std::optional<qsizetype> slot, std::vector<int> &rows) const;

    ListeningSession m_session;
    QList<MarkdownTranscript::Block> m_blocks;
    QList<PlaybackSlot> m_slots;
    // Sorted by sentence id: the block row, and the first slot, of each sentence.
    std::vector<std::pair<qint64, int>> m_rowOfSentence;
    std::vector<std::pair<qint64, qsizetype>> m_slotOfSentence;
    std::optional<qsizetype> m_currentSlot;
    ThemeColors m_colors = ThemeColors::light();
};

} // namespace oravel
