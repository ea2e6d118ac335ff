#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// Pipe and tab tables in the lines of a paragraph, HTML tables for import,
// and the three texts of a table: its label, its slot text and its spoken form.
namespace oravel::TableDetection {

struct Table {
    QStringList headers;
    QList<QStringList> rows;
    std::optional<QString> caption;
    std::optional<QString> headingBefore;
    std::optional<QString> sentenceBefore;
    std::optional<QString> sentenceAfter;

    friend bool operator==(const Table &, const Table &) = default;
};

// The reading of a split-table caption.
struct PartInfo {
    qint64 part = 0;
    qint64 total = 0;
    qint64 wholeTableRows = 0;

    friend bool operator==(const PartInfo &, const PartInfo &) = default;
};

struct Found {
    Table table;
    qsizetype firstLine = 0; // the header line
    qsizetype endLine = 0; // first line after the table
};

// The first table in lines[from...]; its line numbers count from 0 as in `lines`. Its cells
// are what the voice reads: the characters of their inline Markdown.
[[nodiscard]] std::optional<Found> findTable(const QStringList &lines, qsizetype from = 0);
// Cells split at pipes; a backslash before ASCII punctuation escapes it ("\\|" is a pipe in a cell).
[[nodiscard]] QStringList pipeCells(QStringView line);
// One row of a pipe table that pipeCells reads back as `cells`.
[[nodiscard]] QString pipeRow(const QStringList &cells);
[[nodiscard]] QStringList tabCells(QStringView line);
[[nodiscard]] bool isSeparatorRow(QStringView line);
[[nodiscard]] std::optional<PartInfo> partInfo(const Table &table);
[[nodiscard]] QString tableLabel(const Table &table);
[[nodiscard]] QString interpretationText(const Table &table);
[[nodiscard]] QString contextSnippet(QStringView text);
[[nodiscard]] std::optional<Table> parseTableText(QStringView text);
[[nodiscard]] QString fallbackSpeech(QStringView slotText);
[[nodiscard]] std::optional<Table> parseHTMLTable(const QString &html);
[[nodiscard]] QString htmlCellText(const QString &fragment);
[[nodiscard]] QStringList htmlRowCells(const QString &rowHtml);
[[nodiscard]] QStringList regexMatches(const QString &pattern, const QString &text);

} // namespace oravel::TableDetection
