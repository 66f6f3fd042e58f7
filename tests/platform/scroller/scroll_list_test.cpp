// The recycling list: only the rows in view exist, placed along the content; views are reused
// while scrolling end to end (by position and by dragging), reloads keep the scroll factor,
// jumps land where their offsets say, immediately or animated, and a failing source leaves a
// consistent list.
#include "platform/scroller/scroll_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/scroller/scroll_list_fixture.h"

namespace keel::testing {
namespace {

TEST_F(ScrollListTest, ReloadShowsOnlyTheRowsInViewOnAContentOfTheWholeLength) {
    list->Reload();
    EXPECT_FLOAT_EQ(list->contentLength(), 5 + 100 * 50 + 99 * 10 + 5);
    EXPECT_FLOAT_EQ(content->rect().height, 6000);
    EXPECT_FLOAT_EQ(list->maxScrollPosition(), 5800);
    EXPECT_FLOAT_EQ(list->scrollPosition(), 0);
    ExpectRowsInView();
    EXPECT_EQ(list->shownRowCount(), 4);  // starts 5, 65, 125, 185 lie in the first 200 units
    EXPECT_FLOAT_EQ(Rt(list->RowViewAt(0)->gameObject())->rect().width, 200);  // fills across
    EXPECT_FALSE(source.rowTemplate->gameObject()->activeSelf());
}

TEST_F(ScrollListTest, ScrollingEndToEndReusesAFewViews) {
    for (float margin : {0.0f, 100.0f}) {
        SCOPED_TRACE(margin);
        list->margin = margin;
        list->Reload();
        for (float pos = 0; pos <= list->maxScrollPosition(); pos += 37) {
            list->setScrollPosition(pos);
            ASSERT_NO_FATAL_FAILURE(ExpectRowsInView(margin));
        }
        list->setScrollPosition(1e9f);  // kept within the list
        EXPECT_FLOAT_EQ(list->scrollPosition(), 5800);
        ExpectRowsInView(margin);
    }
    // At most ceil((200 + 2 * 100) / 60) + 1 rows overlap the widest window at once.
    EXPECT_LE(list->rowViewsCreated(), 8);
    EXPECT_GE(source.prepared, 200);  // every row shown in both passes, by a few views
    EXPECT_EQ(content->childCount(), list->rowViewsCreated());
    EXPECT_EQ(list->idleRowViews() + list->shownRowCount(), list->rowViewsCreated());
}

TEST_F(ScrollListTest, DraggingBringsRowsInAndReportsTheScroll) {
    std::vector<float> scrolls;
    list->onScrolled.AddListener([&](float p) { scrolls.push_back(p); });
    list->Reload();
    Drag({200, 120}, {200, 270}, 5);  // the content follows the pointer up 150 units
    EXPECT_NEAR(list->scrollPosition(), 150, 1e-3);
    ExpectRowsInView();
    EXPECT_EQ(list->RowViewAt(0), nullptr);
    ASSERT_NE(list->RowViewAt(5), nullptr);  // starts at 305, within 150 + 200
    ASSERT_FALSE(scrolls.empty());
    EXPECT_NEAR(scrolls.back(), 150, 1e-3);
    EXPECT_LE(list->rowViewsCreated(), 5);
}

TEST_F(ScrollListTest, ReloadScrollsToTheFactorAndRebuildsTheRows) {
    list->Reload(1);
    EXPECT_FLOAT_EQ(list->scrollPosition(), 5800);
    ExpectRowsInView();
    list->Reload(0.5f);
    EXPECT_FLOAT_EQ(list->scrollPosition(), 2900);
    ExpectRowsInView();
    source.rows = 2;  // shorter than the view: nothing to scroll
    list->Reload(1);
    EXPECT_FLOAT_EQ(list->scrollPosition(), 0);
    EXPECT_FLOAT_EQ(list->contentLength(), 5 + 50 + 10 + 50 + 5);
    ExpectRowsInView();
    list->setSource(nullptr);
    list->Reload();
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_EQ(ActiveRows(), 0);
}

TEST_F(ScrollListTest, JumpsPutTheRowWhereTheOffsetsSay) {
    list->Reload();
    struct Case {
        int row;
        ScrollList::Jump jump;
        float position;
    } cases[] = {
        {10, {}, 595},                                                  // spacing before row 10
        {10, {.includeSpacing = false}, 605},                           // the row's own edge
        {10, {.listOffset = 0.5f, .includeSpacing = false}, 505},       // mid-viewport
        {10, {.listOffset = 0.5f, .rowOffset = 0.5f, .includeSpacing = false}, 530},
        {10, {.listOffset = 1, .rowOffset = 1}, 455},                   // end edges together
        {0, {}, 5},                                                     // no spacing before row 0
        {99, {}, 5800},                                                 // kept within the list
        {500, {}, 5800},                                                // rows beyond: the last
        {-3, {.listOffset = 1}, 0},                                     // rows before: the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        list->JumpToRow(c.row, c.jump);
        EXPECT_NEAR(list->scrollPosition(), c.position, 1e-3);
        ExpectRowsInView();
    }
}

TEST_F(ScrollListTest, AnimatedJumpsEaseToTheRowAndStopOnReloadOrDrag) {
    list->Reload();
    list->JumpToRow(50, {.kind = ScrollList::JumpKind::EaseOut, .duration = 0.5f});
    Frames(10);
    const float midway = list->scrollPosition();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 2995);
    ExpectRowsInView();
    Frames(20);
    EXPECT_FLOAT_EQ(list->scrollPosition(), 2995);
    ExpectRowsInView();

    list->JumpToRow(0, {.kind = ScrollList::JumpKind::Linear, .duration = 1});
    Frames(10);
    list->Reload(0.5f);  // the data changed: the jump is over
    Frames(60);
    EXPECT_FLOAT_EQ(list->scrollPosition(), 2900);

    list->JumpToRow(0, {.kind = ScrollList::JumpKind::Linear, .duration = 1});
    Frames(5);
    Drag({200, 150}, {200, 200}, 5, false);  // the finger takes over
    const float held = list->scrollPosition();
    Release({200, 200});
    Frames(60);
    EXPECT_GT(held, 2000);
    EXPECT_FLOAT_EQ(list->scrollPosition(), held);
    ExpectRowsInView();
}

TEST_F(ScrollListTest, HorizontalListsLayRowsOutFromTheLeft) {
    view->horizontal = true;
    view->vertical = false;
    content->setAnchorMin({0, 0});
    content->setAnchorMax({0, 1});
    content->setPivot({0, 0.5f});
    list->axis = ScrollList::Axis::Horizontal;
    list->Reload();
    EXPECT_FLOAT_EQ(content->rect().width, 6000);
    list->setScrollPosition(300);
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, -300);
    for (int r = 0; r < source.rows; ++r) {
        RowView* v = list->RowViewAt(r);
        const bool inView = Start(r) + 50 > 300 && Start(r) < 500;
        ASSERT_EQ(v != nullptr, inView) << r;
        if (!v) continue;
        EXPECT_FLOAT_EQ(Rt(v->gameObject())->anchoredPosition().x, Start(r));
        EXPECT_FLOAT_EQ(Rt(v->gameObject())->rect().width, 50);
        EXPECT_FLOAT_EQ(Rt(v->gameObject())->rect().height, 200);
    }
}

// A source that gives back a view the list did not lend.
struct StraySource : CountingSource {
    RowView* RowViewFor(ScrollList&, int) override { return rowTemplate; }
};

TEST_F(ScrollListTest, ASourceThatFailsLeavesAConsistentList) {
    source.throwAt = 2;
    EXPECT_THROW(list->Reload(), std::runtime_error);
    EXPECT_NE(list->RowViewAt(1), nullptr);
    EXPECT_EQ(list->RowViewAt(2), nullptr);
    EXPECT_EQ(ActiveRows(), 2) << "the view lent for the failed row went back to the pool";
    source.throwAt = -1;
    list->setScrollPosition(0);  // the next refresh fills the gap
    ExpectRowsInView();

    EXPECT_THROW(list->TakeRowView(*source.rowTemplate), std::logic_error);  // outside a row

    StraySource stray;
    stray.rowTemplate = source.rowTemplate;
    list->setSource(&stray);
    EXPECT_THROW(list->Reload(), std::logic_error);
    EXPECT_EQ(list->shownRowCount(), 0);

    ScrollList* bare = Box("bare", root, {0, 0, 10, 10})->AddComponent<ScrollList>();
    EXPECT_THROW(bare->Reload(), std::logic_error);  // no scroll view to scroll
}

}  // namespace
}  // namespace keel::testing
