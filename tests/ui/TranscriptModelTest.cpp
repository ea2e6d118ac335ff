/*
 * Checks how a reading becomes rows of a list model, and how the current sentence turns into a
 * highlight, a scroll row and change signals. Most tests load the same small reading, set a
 * current sentence by id, then read roles or the recorded dataChanged signals. Sentence ids and
 * row numbers differ as soon as several sentences share a block, so the expectations keep the two
 * apart. A session must be set before rows are read.
 */
#include "ui/TranscriptModel.h"

#include "TranscriptFixtures.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace oravel {
namespace {

using test::inSlot;
using test::reading;
using test::sentence;

// Two paragraphs, a three-row table slot and a closing sentence: six blocks.
ListeningSession tableReading()
{
    // Ids run from 0 to 5. Sentences 2, 3 and 4 share slot t1 and so share row 2, which leaves
    // four rows: 0, 1, 2 and 3, the last holding sentence 5.
    return reading({ sentence(QStringLiteral("# Title")), sentence(QStringLiteral("First.")),
        inSlot(sentence(QStringLiteral("| a | b |")), QStringLiteral("t1"), SlotKind::table),
        inSlot(sentence(QStringLiteral("| --- | :-: |")), QStringLiteral("t1"), SlotKind::table),
        inSlot(sentence(QStringLiteral("| 1 | 2 |")), QStringLiteral("t1"), SlotKind::table),
        sentence(QStringLiteral("Last.")) });
}

// Flattens the recorded dataChanged signals into row numbers, in the order they were emitted. A
// signal covering rows 2 to 3 gives the same list as two signals for 2 and then 3, so tests don't
// depend on how the model groups them. A row reported twice appears twice.
QList<int> changedRows(const QSignalSpy &spy)
{
    QList<int> rows;
    for (const QList<QVariant> &args : spy) {
        const auto from = args[0].toModelIndex().row();
        const auto to = args[1].toModelIndex().row();
        for (int row = from; row <= to; ++row)
            rows.append(row);
        // The role list must hold the highlight role alone; an empty list, which Qt reads as all
        // roles changed, fails here.
        EXPECT_EQ(args[2].value<QList<int>>(), QList<int> { TranscriptModel::HighlightedIdsRole });
    }
    return rows;
}

QVariantList ids(std::initializer_list<qint64> values)
{
    QVariantList out;
    for (const qint64 value : values)
        out.append(value);
    return out;
}

TEST(TranscriptModel, PassesTheModelTester)
{
    TranscriptModel model;
    // Attached before the first session, so the tester watches the resets and highlight changes
    // that follow; in Fatal mode a broken model rule aborts the run.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setSession(tableReading());
    model.setCurrentSentence(3);
    model.setCurrentSentence(5);
    model.setSession(reading({}));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.isEmpty());
}

TEST(TranscriptModel, HighlightMovesByTheRowsItLeavesAndEnters)
{
    TranscriptModel model;
    model.setSession(tableReading());
    ASSERT_EQ(model.rowCount(), 4);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.setCurrentSentence(2);
    // Nothing was highlighted before, so only the entered row is reported. Sentence 2 lies in the
    // table, and its whole slot lights up: ids 2, 3 and 4.
    EXPECT_EQ(changedRows(changed), QList<int> { 2 });
    EXPECT_EQ(model.index(2).data(TranscriptModel::HighlightedIdsRole).toList(), ids({ 2, 3, 4 }));
    EXPECT_TRUE(model.isHighlighted(4));
    EXPECT_FALSE(model.isHighlighted(5));

    // The spy accumulates, so it is cleared before a step whose signals are checked alone.
    changed.clear();
    model.setCurrentSentence(2);
    EXPECT_TRUE(changed.isEmpty()) << "the same slot changes nothing";

    model.setCurrentSentence(5);
    // Going from sentence 2 to 5 leaves row 2 and enters row 3; both must be reported, or the
    // table would keep its old highlight on screen.
    EXPECT_EQ(changedRows(changed), (QList<int> { 2, 3 }));
    EXPECT_TRUE(model.index(2).data(TranscriptModel::HighlightedIdsRole).toList().isEmpty());

    changed.clear();
    model.setCurrentSentence(std::nullopt);
    EXPECT_EQ(changedRows(changed), QList<int> { 3 });
    EXPECT_FALSE(model.isHighlighted(5));
}

TEST(TranscriptModel, ScrollTargetIsTheBlockHoldingTheSentence)
{
    TranscriptModel model;
    model.setSession(tableReading());
    EXPECT_EQ(model.scrollRow(0), 0);
    EXPECT_EQ(model.scrollRow(3), 2) << "a sentence inside a multi-sentence block centres that block";
    EXPECT_EQ(model.scrollRow(5), 3);
    // No sentence has id 42, so there is no row to scroll to.
    EXPECT_EQ(model.scrollRow(42), -1);
}

TEST(TranscriptModel, RowTextsOfACallout)
{
    TranscriptModel model;
    model.setSession(tableReading());
    const QModelIndex table = model.index(2);
    EXPECT_EQ(table.data(TranscriptModel::KindRole).toString(), QStringLiteral("callout"));
    EXPECT_EQ(table.data(TranscriptModel::CalloutLabelRole).toString(), QStringLiteral("Table"));
    EXPECT_FALSE(table.data(TranscriptModel::CreditedRole).toBool());
    const QVariantList rows = table.data(TranscriptModel::RowsRole).toList();
    ASSERT_EQ(rows.size(), 2) << "the separator row shows nothing";
    EXPECT_EQ(rows[0].toMap()[QStringLiteral("text")].toString(), QStringLiteral("a \u2022 b"));
    // Sentence 3 is the separator and yields no row, so the second row carries id 4: list
    // positions inside a callout can't be used as sentence ids.
    EXPECT_EQ(rows[1].toMap()[QStringLiteral("sentenceId")].toLongLong(), 4);
}

TEST(TranscriptModel, ExplainedTableShowsOnlyItsExplanation)
{
    Sentence first = inSlot(sentence(QStringLiteral("| a | b |")), QStringLiteral("t1"), SlotKind::table);
    // The explanation sits on the slot's first sentence and stands for the whole table: the single
    // row carries id 0, and the second sentence's cells are not shown. Its markdown is still
    // styled, so *two* comes out italic.
    first.spokenText = QStringLiteral("A table of *two* columns.");
    TranscriptModel model;
    model.setSession(reading(
        { first, inSlot(sentence(QStringLiteral("| 1 | 2 |")), QStringLiteral("t1"), SlotKind::table) }));
    const QModelIndex table = model.index(0);
    EXPECT_EQ(table.data(TranscriptModel::CalloutLabelRole).toString(),
        QStringLiteral("Glimra summarized this table"));
    EXPECT_TRUE(table.data(TranscriptModel::CreditedRole).toBool());
    const QVariantList rows = table.data(TranscriptModel::RowsRole).toList();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toMap()[QStringLiteral("sentenceId")].toLongLong(), 0);
    EXPECT_TRUE(
        rows[0].toMap()[QStringLiteral("text")].toString().contains(QStringLiteral("font-style:italic")));
}

TEST(TranscriptModel, CalloutLabels)
{
    struct Row {
        SlotKind kind;
        bool generatedDescription;
        std::optional<QString> spokenText;
        const char *label;
        bool credited;
    };
    // What earns the credit depends on the kind. For an image it is the generated description
    // flag, and spoken text alone leaves the plain label; for tables and code it is the presence
    // of spoken text.
    const Row rows[] = {
        { SlotKind::imageAlt, true, std::nullopt, "Glimra described this image", true },
        { SlotKind::imageAlt, false, QStringLiteral("rewritten"), "Image description", false },
        { SlotKind::table, false, QStringLiteral("A summary."), "Glimra summarized this table", true },
        { SlotKind::table, false, std::nullopt, "Table", false },
        { SlotKind::code, false, QStringLiteral("Explained."), "Glimra explained this code", true },
    };
    for (const Row &row : rows) {
        Sentence first = sentence(QStringLiteral("content"));
        first.hasGeneratedImageDescription = row.generatedDescription;
        first.spokenText = row.spokenText;
        const TranscriptModel::CalloutHeader header = TranscriptModel::calloutHeader(row.kind, first);
        EXPECT_EQ(header.label, QString::fromUtf8(row.label));
        EXPECT_EQ(header.credited, row.credited) << row.label;
    }
}

TEST(TranscriptModel, CodeBlockShowsLinesWithoutFences)
{
    TranscriptModel model;
    // The three sentences fold into one block although they have no slot. The fence lines yield no
    // rows, even the indented closing one, and the blank line inside the code survives in the
    // single remaining row.
    model.setSession(reading({ sentence(QStringLiteral("```python")),
        sentence(QStringLiteral("print(1)\n\nx = 2")), sentence(QStringLiteral("  ```")) }));
    ASSERT_EQ(model.rowCount(), 1);
    const QVariantList rows = model.index(0).data(TranscriptModel::RowsRole).toList();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toMap()[QStringLiteral("text")].toString(), QStringLiteral("print(1)\n\nx = 2"));
}

} // namespace
} // namespace oravel
