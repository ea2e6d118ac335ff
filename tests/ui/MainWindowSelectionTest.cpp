/*
 * Runs a table of cases through the two functions that choose which reading the detail view and
 * the player show. Each row gives the selected ID, the starting ID and the player's reading, and
 * the titles expected from each function; the list is the same for all rows. Titles are compared
 * because copies of one reading share an ID.
 */
#include "ui/MainWindowSelection.h"

#include <gtest/gtest.h>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

ListeningSession reading(const QString &id, const QString &title)
{
    return ListeningSession { .id = id, .title = title };
}

// The list holds A and B (and a second A further down); the player's copy of
// A has its own title so the two copies can be told apart.
const QList<ListeningSession> sessions
    = { reading(u"A"_s, u"list A"_s), reading(u"B"_s, u"list B"_s), reading(u"A"_s, u"second A"_s) };

// No session stays an empty optional, so a row can expect nothing as plainly as it expects a
// title.
std::optional<QString> titleOf(const std::optional<ListeningSession> &session)
{
    return session ? std::optional(session->title) : std::nullopt;
}

struct SelectionCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char *name;
    std::optional<QString> selectedID;
    std::optional<QString> startingID;
    std::optional<ListeningSession> player;
    std::optional<QString> displayed;
    std::optional<QString> starting;
};

// GoogleTest finds this by argument lookup and prints the row's name in failures instead of its
// raw bytes.
void PrintTo(const SelectionCase &row, std::ostream *os)
{
    *os << row.name;
}

class MainWindowSelectionTest : public testing::TestWithParam<SelectionCase> { };

TEST_P(MainWindowSelectionTest, PicksTheDetailAndPlayerReadings)
{
    const SelectionCase &row = GetParam();
    EXPECT_EQ(titleOf(displayedSession(row.selectedID, row.player, sessions)), row.displayed);
    // The list and the player's reading come in the opposite order here from the call above.
    EXPECT_EQ(titleOf(startingSession(row.startingID, sessions, row.player)), row.starting);
}

const ListeningSession playerA = reading(u"A"_s, u"player A"_s);
// Its ID is not in the list, so only the player can supply this reading.
const ListeningSession playerC = reading(u"C"_s, u"player C"_s);

// With B selected, no starting ID and A in the player, the detail shows "list B" while the player
// falls back to "player A". When both hold the reading, the detail prefers the player's copy and
// the starting reading prefers the list's.
INSTANTIATE_TEST_SUITE_P(Rows, MainWindowSelectionTest,
    testing::Values(SelectionCase { "NothingAtAll", {}, {}, {}, {}, {} },
        SelectionCase { "PlayerCopyOfTheSelectedReading", u"A"_s, {}, playerA, u"player A"_s, u"player A"_s },
        SelectionCase {
            "ListCopyWhenThePlayerHoldsAnother", u"B"_s, {}, playerA, u"list B"_s, u"player A"_s },
        SelectionCase { "FirstListCopyWithTheID", u"A"_s, {}, {}, u"list A"_s, {} },
        SelectionCase {
            "NothingSelectedShowsHomeWhateverThePlayerHolds", {}, {}, playerA, {}, u"player A"_s },
        SelectionCase { "UnknownSelection", u"Z"_s, {}, playerC, {}, u"player C"_s },
        SelectionCase { "IdsCompareExactly", u"a"_s, u"b"_s, playerA, {}, u"player A"_s },
        SelectionCase { "StartingReadingFromTheList", {}, u"B"_s, playerA, {}, u"list B"_s },
        SelectionCase { "StartingListCopyBeatsThePlayersCopy", {}, u"A"_s, playerA, {}, u"list A"_s },
        SelectionCase { "StartingIDNotListedFallsBackToThePlayer", {}, u"C"_s, playerC, {}, u"player C"_s },
        SelectionCase {
            "StartingAnotherWhileOneIsDisplayed", u"A"_s, u"B"_s, playerA, u"player A"_s, u"list B"_s }),
    [](const testing::TestParamInfo<SelectionCase> &info) { return std::string(info.param.name); });

} // namespace
