#pragma once
// Test fixture for the recycling list: a 200x200 scroll view at (100, 100) whose list shows
// rows of a counting source (50 units long, 10 apart, 5 of padding at both ends), made from an
// inactive row template.

#include <stdexcept>
#include <string>

#include "platform/scroller/scroll_list.h"
#include "platform/scroller/scroller_components.h"
#include "tests/platform/uikit/controls_fixture.h"

namespace keel::testing {

using scroller::RowView;
using scroller::ScrollList;

// Rows named "Row <n>"; throws on row throwAt; counts the rows it prepared.
struct CountingSource : scroller::ScrollListSource {
    int rows = 100;
    float size = 50;
    int throwAt = -1;
    int prepared = 0;
    RowView* rowTemplate = nullptr;

    int RowCount(ScrollList&) override { return rows; }
    float RowSize(ScrollList&, int) override { return size; }
    RowView* RowViewFor(ScrollList& list, int row) override {
        RowView* view = list.TakeRowView(*rowTemplate);
        if (row == throwAt) throw std::runtime_error("no row " + std::to_string(row));
        view->gameObject()->setName("Row " + std::to_string(row));
        ++prepared;
        return view;
    }
};

class ScrollListTest : public ControlsTest {
protected:
    ScrollListTest() {
        scroller::RegisterScrollerComponents();
        view = VerticalScrollView("view", root, {100, 100, 200, 200});
        view->inertia = false;
        content = view->content.Get();
        list = view->gameObject()->AddComponent<ScrollList>();
        list->spacing = 10;
        list->paddingStart = 5;
        list->paddingEnd = 5;
        GameObject* tpl = Box("RowTemplate", root, {0, 0, 10, 10});
        source.rowTemplate = tpl->AddComponent<RowView>();
        tpl->SetActive(false);
        list->setSource(&source);
        Frame();
    }
    // Where row r starts along the content with this fixture's padding and spacing.
    float Start(int r) const { return 5 + 60.0f * static_cast<float>(r); }
    // The active children of the content: the rows in view, nothing else.
    int ActiveRows() const {
        int n = 0;
        for (int i = 0; i < content->childCount(); ++i)
            n += content->GetChild(i)->gameObject()->activeSelf() ? 1 : 0;
        return n;
    }
    // Every row overlapping [pos - margin, pos + 200 + margin) is shown, named, placed, and
    // nothing else is active.
    void ExpectRowsInView(float margin = 0) {
        const float pos = list->scrollPosition();
        int expected = 0;
        for (int r = 0; r < source.rows; ++r) {
            const bool inView = Start(r) + source.size > pos - margin && Start(r) < pos + 200 + margin;
            RowView* v = list->RowViewAt(r);
            ASSERT_EQ(v != nullptr, inView) << "row " << r << " at " << pos;
            if (!v) continue;
            ++expected;
            EXPECT_EQ(v->row(), r);
            EXPECT_EQ(v->gameObject()->name(), "Row " + std::to_string(r));
            EXPECT_TRUE(v->gameObject()->activeSelf());
            EXPECT_FLOAT_EQ(Rt(v->gameObject())->anchoredPosition().y, -Start(r));
            EXPECT_FLOAT_EQ(Rt(v->gameObject())->rect().height, source.size);
        }
        EXPECT_EQ(list->shownRowCount(), expected);
        EXPECT_EQ(ActiveRows(), expected);
    }

    ScrollView* view;
    RectTransform* content;
    ScrollList* list;
    CountingSource source;
};

}  // namespace keel::testing
