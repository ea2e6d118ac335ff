/*
 * Checks the list model behind the recent readings: when it updates rows in place, when it resets,
 * and how its status roles are answered. Signal spies are attached after the first fill, so they
 * count just the changes under test. Status comes from callbacks given to the model, which must be
 * told when their answers may have changed.
 */
#include "ui/RecentReadingsModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace oravel {
namespace {

using namespace Qt::StringLiterals;

ListeningSession stored(const QString &id, const QString &title)
{
    return ListeningSession { .id = id, .title = title, .sourceDescription = u"Clipboard"_s };
}

class RecentReadingsModelTest : public testing::Test {
protected:
    [[nodiscard]] QVariant value(int row, RecentReadingsModel::Role role) const
    {
        return model.data(model.index(row), role);
    }

    RecentReadingsModel model;
    // Watches the model's signals and indexes during each test and aborts on a breach of the item
    // model rules. It takes the model's address, so it is declared after it.
    QAbstractItemModelTester tester { &model, QAbstractItemModelTester::FailureReportingMode::Fatal };
};

TEST_F(RecentReadingsModelTest, SameReadingsUpdateInPlaceOtherwiseTheListIsRebuilt)
{
    model.setSessions({ stored(u"A"_s, u"First"_s), stored(u"B"_s, u"Second"_s) });
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // The ids and their order are unchanged, so a new title is reported through dataChanged.
    model.setSessions({ stored(u"A"_s, u"First, renamed"_s), stored(u"B"_s, u"Second"_s) });
    EXPECT_TRUE(reset.isEmpty()) << "a reset would lose the list's scroll position";
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(value(0, RecentReadingsModel::titleRole).toString(), u"First, renamed"_s);

    // The same ids in another order count as a different list and cause a reset.
    model.setSessions({ stored(u"B"_s, u"Second"_s), stored(u"A"_s, u"First"_s) });
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(value(0, RecentReadingsModel::sessionIDRole).toString(), u"B"_s);

    QSignalSpy emptied(&model, &RecentReadingsModel::isEmptyChanged);
    model.setSessions({});
    EXPECT_EQ(emptied.size(), 1);
    EXPECT_TRUE(model.isEmpty());
}

TEST_F(RecentReadingsModelTest, StatusRolesAskTheStateAndRefreshOnRequest)
{
    model.setSessions({ stored(u"A"_s, u"First"_s), stored(u"B"_s, u"Second"_s) });
    EXPECT_FALSE(value(0, RecentReadingsModel::activeRole).toBool()) << "no status source answers false";

    QString playing = u"B"_s;
    // Captures by reference, so assigning to playing later changes the answer without another
    // setStatus().
    model.setStatus([&](const ListeningSession &reading) { return reading.id == playing; },
        [](const ListeningSession &reading) { return reading.id == u"A"_s; });
    EXPECT_FALSE(value(0, RecentReadingsModel::activeRole).toBool());
    EXPECT_TRUE(value(1, RecentReadingsModel::activeRole).toBool());
    EXPECT_TRUE(value(0, RecentReadingsModel::downloadableRole).toBool());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    playing = u"A"_s;
    // The model cannot see that playing has changed; this call makes views ask again.
    model.statusChanged();
    ASSERT_EQ(changed.size(), 1);
    // The third argument of dataChanged lists the affected roles; naming just the two status roles
    // spares views from refreshing titles.
    const QList<int> roles = changed.first().at(2).value<QList<int>>();
    EXPECT_EQ(roles, (QList<int> { RecentReadingsModel::activeRole, RecentReadingsModel::downloadableRole }));
    EXPECT_TRUE(value(0, RecentReadingsModel::activeRole).toBool());
}

} // namespace
} // namespace oravel
