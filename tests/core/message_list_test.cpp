// The held messages: slots from 1, the arrival limit, the message on display, deleting the
// one on display and clearing.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/messages/MessageList.h"

namespace quorvel {
namespace {

StoredMessage message(int n) { return {"text " + std::to_string(n), "pc" + std::to_string(n) + "/10.0.0.1", {}}; }

// The list holding messages 1..count with current on display.
MessageList listOf(int count, int current) {
    // Message n lands in slot n; setCurrent's result is not checked, and a refused one leaves
    // current at 0 as on a new list.
    MessageList list;
    for (int n = 1; n <= count; ++n)
        list.take(message(n));
    list.setCurrent(current);
    return list;
}

// The texts held, oldest first.
std::vector<std::string> texts(const MessageList& list) {
    // Slots run from 1 to count() inclusive; slot 0 is never a message.
    std::vector<std::string> held;
    for (int k = 1; k <= list.count(); ++k)
        held.push_back(list.at(k).text);
    return held;
}

TEST(MessageListTest, TakesIntoTheNextSlotUpToTheLastOne) {
    MessageList list;
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.current(), 0);
    EXPECT_EQ(list.take(message(1)), 1);
    EXPECT_EQ(list.take(message(2)), 2);
    EXPECT_EQ(list.at(2).sender, "pc2/10.0.0.1");
    EXPECT_EQ(list.current(), 0) << "taking does not show";

    // Arrivals stop once 100 are held, but take() still fills slots 101 to 105 and returns their
    // numbers; the 106th take returns 0 and count stays 105.
    for (int n = 3; n <= 99; ++n)
        list.take(message(n));
    EXPECT_TRUE(list.takesArrivals());
    list.take(message(100));
    EXPECT_FALSE(list.takesArrivals()) << "arrivals stop at 100";
    // Messages kept across a restart may still fill the five slots beyond.
    for (int n = 101; n <= 105; ++n)
        EXPECT_EQ(list.take(message(n)), n);
    EXPECT_EQ(list.take(message(106)), 0);
    EXPECT_EQ(list.count(), 105);
    EXPECT_EQ(list.at(105).text, "text 105");
    // Reading outside 1..count gives an empty message instead of failing.
    EXPECT_TRUE(list.at(0).text.empty());
    EXPECT_TRUE(list.at(106).text.empty());
}

TEST(MessageListTest, OnlyAHeldMessageCanBeShown) {
    MessageList list = listOf(3, 0);
    // setCurrent takes 0 for nothing shown or 1..count; 4 and -1 are refused and current stays 3.
    EXPECT_TRUE(list.setCurrent(3));
    EXPECT_FALSE(list.setCurrent(4));
    EXPECT_FALSE(list.setCurrent(-1));
    EXPECT_EQ(list.current(), 3);
    EXPECT_TRUE(list.setCurrent(0));
    EXPECT_EQ(list.current(), 0);
}

struct DeleteCase {
    const char* label;
    int count;
    int current;
    std::string removed;
    int currentAfter;
    std::vector<std::string> after;
};

void PrintTo(const DeleteCase& c, std::ostream* out) { *out << c.label; }

class DeleteCurrentTest : public ::testing::TestWithParam<DeleteCase> {};

// After a removal, slot count is one past the end and must read empty; when nothing was removed
// the check passes on its own.
TEST_P(DeleteCurrentTest, RemovesTheShownMessage) {
    const DeleteCase& c = GetParam();
    MessageList list = listOf(c.count, c.current);
    EXPECT_EQ(list.deleteCurrent().text, c.removed);
    EXPECT_EQ(list.current(), c.currentAfter);
    EXPECT_EQ(texts(list), c.after);
    EXPECT_TRUE(list.at(c.count).text.empty() || c.removed.empty()) << "the freed slot is empty";
}

// Deleting slot k shows k-1 if k>1, else slot 1 while any are left, else 0; later messages move
// down. E.g. with 3 held and 2 shown, "text 2" goes, slot 1 shows "text 1", and "text 3" becomes
// slot 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteCurrentTest,
    ::testing::Values(DeleteCase{"SecondOfThreeShowsTheFirst", 3, 2, "text 2", 1, {"text 1", "text 3"}},
                      DeleteCase{"FirstOfTwoShowsTheOneAfter", 2, 1, "text 1", 1, {"text 2"}},
                      DeleteCase{"LastShowsTheOneBefore", 3, 3, "text 3", 2, {"text 1", "text 2"}},
                      DeleteCase{"OnlyOneEmptiesTheList", 1, 1, "text 1", 0, {}},
                      DeleteCase{"NothingShownNothingRemoved", 2, 0, "", 0, {"text 1", "text 2"}},
                      DeleteCase{"EmptyList", 0, 0, "", 0, {}}),
    [](const auto& row) { return std::string(row.param.label); });

// Here the second delete removes "text 1" from slot 1, and "text 3", moved down to slot 1, is then
// shown.
TEST(MessageListTest, DeletingTwiceFromTheFirstWalksThroughTheList) {
    MessageList list = listOf(3, 2);
    list.deleteCurrent();
    EXPECT_EQ(list.current(), 1);
    list.deleteCurrent();
    EXPECT_EQ(list.current(), 1);
    EXPECT_EQ(texts(list), std::vector<std::string>{"text 3"});
}

TEST(MessageListTest, ClearGivesBackWhatItHeld) {
    MessageList list = listOf(3, 2);
    const std::vector<StoredMessage> held = list.clear();
    ASSERT_EQ(held.size(), 3u);
    EXPECT_EQ(held[0].text, "text 1");
    EXPECT_EQ(held[2].text, "text 3");
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.current(), 0);
    EXPECT_TRUE(list.at(1).text.empty());
    // clear() hands back the held messages oldest first, so the next take starts again at slot 1.
    EXPECT_EQ(list.take(message(9)), 1);
}

// Previous, Next and Delete are offered only where they can move or remove something.
TEST(MessageListTest, MovesOfferedOnlyWhereTheyLead) {
    struct Case {
        int count, current;
        bool previous, next;
    };
    // In these rows Previous needs current above 1 and Next needs current below count; nothing
    // shown or a lone message offers neither.
    for (const Case& c : {Case{0, 0, false, false}, Case{1, 1, false, false}, Case{3, 1, false, true},
                          Case{3, 2, true, true}, Case{3, 3, true, false}}) {
        const MessageList list = listOf(c.count, c.current);
        EXPECT_EQ(list.canGoPrevious(), c.previous) << c.count << "/" << c.current;
        EXPECT_EQ(list.canGoNext(), c.next) << c.count << "/" << c.current;
    }
}

// The guard compares whole wall-clock seconds: the same minute's second later is not guarded.
TEST(MessageListTest, DeleteIgnoredOnlyInTheSecondOfTheArrival) {
    const std::time_t arrival = 1700000015;  // hh:mm:15
    // The later time goes first; arrival + 300 shares the seconds field but is another whole
    // second, so the delete is not ignored.
    EXPECT_TRUE(deleteIgnored(arrival, arrival));
    EXPECT_FALSE(deleteIgnored(arrival + 1, arrival));
    EXPECT_FALSE(deleteIgnored(arrival + 300, arrival));  // five minutes later, same seconds field
}

}  // namespace
}  // namespace quorvel
