#pragma once
// ScrollList: a recycling list on top of a ScrollView. Only the rows in the viewport (plus a
// margin on either side) exist as scene objects; a row scrolled out goes back to its template's
// pool and is handed out again for the next row scrolled in. The rows come from a
// ScrollListSource, are laid out along one axis with padding and spacing, and fill the cross
// axis of the ScrollView's content.
//
//   list->setSource(&names);                      // borrowed
//   list->Reload(0);                              // rows rebuilt, scrolled to the start
//   list->JumpToRow(120, {.listOffset = 0.5f});    // row 120's start edge mid-viewport
//
// Main thread only. The ScrollView (the `scrollView` field, else the one on the same object)
// and its content are required for Reload, jumps and scroll positions (std::logic_error).

#include <cstdint>
#include <vector>

#include "platform/scroller/row_pool.h"
#include "platform/scroller/row_view.h"
#include "platform/scroller/scroll_list_source.h"
#include "platform/tween/tween.h"
#include "platform/uikit/scroll_view.h"
#include "platform/uikit/ui_event.h"

namespace keel::scroller {

class ScrollList : public uikit::BaseBehaviour {
public:
    enum class Axis { Vertical, Horizontal };
    // How a jump moves: at once, or animated over its duration with an ease.
    enum class JumpKind { Immediate, Linear, EaseOut, EaseInOut };

    // Where a jump puts its row. The point rowOffset along the row (0 its start edge, 1 its end
    // edge) lands at the point listOffset along the viewport (0 its start edge, 1 its end edge):
    // top edges for a vertical list, left edges for a horizontal one. With includeSpacing the
    // spacing before the row counts as part of the row. The result is kept within the list.
    struct Jump {
        float listOffset = 0;
        float rowOffset = 0;
        bool includeSpacing = true;
        JumpKind kind = JumpKind::Immediate;
        float duration = 0.3f;  // seconds, for animated kinds
    };

    static void Reflect(engine::FieldTable<ScrollList>& t);

    engine::Handle<uikit::ScrollView> scrollView;  // empty: the ScrollView on this object
    Axis axis = Axis::Vertical;
    float spacing = 0;       // between neighbouring rows
    float paddingStart = 0;  // before the first row
    float paddingEnd = 0;    // after the last row
    float margin = 0;        // beyond each viewport edge, rows still exist
    // After each movement of the list (drag, wheel, inertia, jump), with scrollPosition().
    uikit::EventList<float> onScrolled;

    ScrollListSource* source() const { return m_source; }
    void setSource(ScrollListSource* source) { m_source = source; }

    // Asks the source for the row count and sizes again, returns every row view to its pool,
    // scrolls to factor (0 the start, 1 the end) of the scrollable length and shows the rows in
    // view. Without a source the list is emptied.
    void Reload(float factor = 0);
    // For the source, inside RowViewFor: an idle view made from rowTemplate, or a new copy,
    // active and under the content. Throws std::logic_error outside RowViewFor.
    RowView* TakeRowView(const RowView& rowTemplate);
    // Scrolls so that row (kept within the rows) sits as jump says; an animated jump replaces the
    // one running and stops when the list is dragged.
    void JumpToRow(int row, const Jump& jump);
    void JumpToRow(int row) { JumpToRow(row, Jump{}); }

    // Units from the start of the content to the viewport's start edge (0 at the start).
    float scrollPosition() const;
    void setScrollPosition(float position);  // kept within 0 and maxScrollPosition()
    float maxScrollPosition() const;
    float contentLength() const { return m_contentLength; }
    float viewLength() const;

    int rowCount() const { return static_cast<int>(m_starts.size()); }
    // Where row starts along the content (after the padding and the rows before it).
    float RowStart(int row) const { return m_starts.at(static_cast<size_t>(row)); }
    // The view showing row, or nullptr when the row is not in view.
    RowView* RowViewAt(int row) const;
    int shownRowCount() const { return static_cast<int>(m_shown.size()); }
    // Row views made over the list's life (the rest were recycled), and views idle now.
    int rowViewsCreated() const { return m_pool.created(); }
    int idleRowViews() const { return m_pool.idle(); }

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    struct Shown {
        int row;
        engine::Handle<RowView> view;
    };
    uikit::ScrollView* View() const;
    engine::RectTransform* Content() const;  // throws without one
    int AxisIndex() const { return axis == Axis::Vertical ? 1 : 0; }
    // Listens to the ScrollView now in use (leaving an earlier one).
    void Hook();
    void Unhook();
    void OnMoved();
    void StopJump();
    void CheckNotPreparing(const char* what) const;
    // Gives back the rows out of view and asks the source for the rows come into view.
    void Refresh();
    RowView* Prepare(int row);
    void Place(RowView& view, int row);
    // Views lent by TakeRowView during one RowViewFor go back to the pool, except keep.
    void ReturnLent(const RowView* keep);

    ScrollListSource* m_source = nullptr;
    RowPool m_pool;
    std::vector<float> m_starts, m_ends;  // per row, along the content
    float m_contentLength = 0;
    std::vector<Shown> m_shown;  // sorted by row
    std::vector<engine::Handle<RowView>> m_lent;
    bool m_preparing = false;
    engine::Handle<uikit::ScrollView> m_hooked;
    int m_hookId = 0;
    tween::TweenRef m_jump;
};

}  // namespace keel::scroller
