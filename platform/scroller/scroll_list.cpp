// ScrollList: row geometry, the rows in view, recycling through the pool, scroll positions
// through the ScrollView's normalized position, and jumps.
#include "platform/scroller/scroll_list.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/engine/game_object.h"
#include "platform/tween/tweens.h"

namespace keel::scroller {

using engine::Vec2;

// Keeps row views only for the stretch of content around the viewport. Reload measures the rows
// into m_starts and m_ends and sizes the content. Refresh searches those arrays for the rows in
// range, gives the others back to the pool and has Prepare fetch and place the missing ones.
// Movement of the ScrollView arrives through its change event in OnMoved, while setScrollPosition
// writes the view's position and refreshes directly.
void ScrollList::Reflect(engine::FieldTable<ScrollList>& t) {
    using engine::Clone;
    using engine::Dump;
    using engine::Save;
    using engine::Script;
    constexpr uint32_t ALL = Save | Clone | Dump | Script;
    t.Field("scrollView", &ScrollList::scrollView, ALL);
    t.Enum("axis", &ScrollList::axis, {{"Vertical", 0}, {"Horizontal", 1}}, ALL);
    t.Field("spacing", &ScrollList::spacing, ALL);
    t.Field("paddingStart", &ScrollList::paddingStart, ALL);
    t.Field("paddingEnd", &ScrollList::paddingEnd, ALL);
    t.Field("margin", &ScrollList::margin, ALL);
}

uikit::ScrollView* ScrollList::View() const {
    if (uikit::ScrollView* v = scrollView.Get()) return v;
    return GetComponent<uikit::ScrollView>();
}

engine::RectTransform* ScrollList::Content() const {
    uikit::ScrollView* view = View();
    engine::RectTransform* content = view ? view->content.Get() : nullptr;
    if (!content)
        throw std::logic_error("ScrollList on '" + gameObject()->name() +
                               "' needs a ScrollView with a content");
    return content;
}

float ScrollList::viewLength() const {
    uikit::ScrollView* view = View();
    if (!view) return 0;
    engine::RectTransform* rt = view->viewport.Get();
    if (!rt) rt = view->rectTransform();
    if (!rt) return 0;
    const engine::Rect r = rt->rect();
    return axis == Axis::Vertical ? r.height : r.width;
}

float ScrollList::maxScrollPosition() const { return std::max(0.0f, m_contentLength - viewLength()); }

float ScrollList::scrollPosition() const {
    uikit::ScrollView* view = View();
    const float hidden = maxScrollPosition();
    // Content that fits the view hides nothing, so the position is 0 whatever the view reports.
    // With 1000 units of content in a view of 400, 600 are hidden, and a vertical normalized
    // position of 0.75 reads as 150.
    if (!view || hidden <= 0) return 0;
    // The view's normalized position is 1 with the content's top in view, 0 with its left.
    return axis == Axis::Vertical ? (1 - view->verticalNormalizedPosition()) * hidden
                                  : view->horizontalNormalizedPosition() * hidden;
}

void ScrollList::setScrollPosition(float position) {
    CheckNotPreparing("scrolled");
    // Called only for its throw: past this line the view is known to exist.
    Content();
    uikit::ScrollView* view = View();
    const float hidden = maxScrollPosition();
    // Guards the division by hidden. A list that fits the view skips the move but still needs the
    // Refresh below to show its rows.
    if (hidden > 0) {
        const float p = std::clamp(position, 0.0f, hidden) / hidden;
        if (axis == Axis::Vertical)
            view->setVerticalNormalizedPosition(1 - p);
        else
            view->setHorizontalNormalizedPosition(p);
    }
    Refresh();
}

// Binary search, which relies on m_shown staying sorted by row. A shown row whose view was
// destroyed also gives nullptr.
RowView* ScrollList::RowViewAt(int row) const {
    auto it = std::lower_bound(m_shown.begin(), m_shown.end(), row,
                               [](const Shown& s, int r) { return s.row < r; });
    return it != m_shown.end() && it->row == row ? it->view.Get() : nullptr;
}

void ScrollList::CheckNotPreparing(const char* what) const {
    // The source runs in the middle of Refresh's loop over m_shown, so a nested call that changes
    // m_shown has to be refused.
    if (m_preparing)
        throw std::logic_error("ScrollList on '" + gameObject()->name() + "' " + what +
                               " while one of its rows is being prepared");
}

void ScrollList::Reload(float factor) {
    CheckNotPreparing("reloaded");
    engine::RectTransform* content = Content();
    // Picks up a changed scrollView field now instead of at the next LateUpdate.
    Hook();
    // A running jump aims at a position computed from the old row sizes.
    StopJump();
    // With every view given back, Refresh finds m_shown empty and asks the source to fill each row
    // in range again.
    for (const Shown& s : m_shown)
        if (RowView* v = s.view.Get()) m_pool.Give(*v);
    m_shown.clear();

    const int n = m_source ? std::max(0, m_source->RowCount(*this)) : 0;
    m_starts.resize(static_cast<size_t>(n));
    m_ends.resize(static_cast<size_t>(n));
    // With paddingStart 10, spacing 5 and two rows of 60, the rows span 10 to 70 and 75 to 135.
    float at = paddingStart;
    for (int r = 0; r < n; ++r) {
        m_starts[static_cast<size_t>(r)] = at;
        // A negative size counts as 0, so a row never ends before it starts.
        at += std::max(0.0f, m_source->RowSize(*this, r));
        m_ends[static_cast<size_t>(r)] = at;
        at += spacing;
    }
    // Taken from the last row's end, not from at, which already includes a spacing after the last
    // row.
    m_contentLength = (n > 0 ? m_ends.back() : paddingStart) + paddingEnd;
    // The content is resized before the position is set, because a normalized position is relative
    // to the hidden length.
    content->SetSizeWithCurrentAnchors(AxisIndex(), m_contentLength);
    View()->StopMovement();
    setScrollPosition(std::clamp(factor, 0.0f, 1.0f) * maxScrollPosition());
}

void ScrollList::Refresh() {
    const float pos = scrollPosition();
    // With rows at 10 to 70, 75 to 135 and 140 to 200, a position of 72, a view of 60 and no
    // margin, the range is 72 to 132 and only row 1 overlaps it.
    const float lo = pos - margin, hi = pos + viewLength() + margin;
    // Without a source no row can be prepared: every row goes back.
    const float reach = m_source ? hi : -INFINITY;
    // Rows overlapping [lo, hi): from the first ending after lo to the last starting before hi.
    const int first = static_cast<int>(
        std::partition_point(m_ends.begin(), m_ends.end(), [lo](float e) { return e <= lo; }) -
        m_ends.begin());
    // Without a source no start lies before reach, so last is -1 and the range is empty.
    const int last = static_cast<int>(std::partition_point(m_starts.begin(), m_starts.end(),
                                                           [reach](float s) { return s < reach; }) -
                                      m_starts.begin()) - 1;
    // Leaving rows go back before new ones are prepared, so their views can be reused in this same
    // pass. An entry whose view was destroyed is dropped too, and its row is prepared again if
    // still in range.
    std::erase_if(m_shown, [&](const Shown& s) {
        RowView* v = s.view.Get();
        if (v && s.row >= first && s.row <= last) return false;
        if (v) m_pool.Give(*v);
        return true;
    });
    // Kept in row order at every step, so a source that throws leaves a consistent list.
    size_t k = 0;
    // k is the slot in m_shown where row r belongs. With rows 3 and 4 shown and a range of 2 to 5,
    // row 2 goes in front, 3 and 4 are passed over and 5 goes at the end.
    for (int r = first; r <= last; ++r) {
        if (k < m_shown.size() && m_shown[k].row == r) {
            ++k;
            continue;
        }
        RowView* v = Prepare(r);
        m_shown.insert(m_shown.begin() + static_cast<std::ptrdiff_t>(k), Shown{r, v});
        ++k;
    }
}

RowView* ScrollList::TakeRowView(const RowView& rowTemplate) {
    if (!m_preparing)
        throw std::logic_error("ScrollList: row views are taken while a row is prepared");
    RowView* view = m_pool.Take(rowTemplate, Content());
    // Recorded so that Prepare can recognise the view the source returns and give back any others
    // it took.
    m_lent.emplace_back(view);
    return view;
}

void ScrollList::ReturnLent(const RowView* keep) {
    for (const auto& h : m_lent)
        if (RowView* v = h.Get(); v && v != keep) m_pool.Give(*v);
    // The kept view is forgotten here as well; from now on m_shown tracks it.
    m_lent.clear();
}

RowView* ScrollList::Prepare(int row) {
    RowView* view = nullptr;
    m_preparing = true;
    try {
        view = m_source->RowViewFor(*this, row);
    } catch (...) {
        // The flag must fall before the exception leaves, or every later reload, scroll or jump
        // would be refused.
        m_preparing = false;
        ReturnLent(nullptr);
        throw;
    }
    m_preparing = false;
    // Null, or a view not lent during this call, fails the test; the lent views then all go back
    // before the throw.
    const bool lent = std::any_of(m_lent.begin(), m_lent.end(),
                                  [view](const auto& h) { return view && h.Get() == view; });
    ReturnLent(lent ? view : nullptr);
    if (!lent)
        throw std::logic_error("the source of ScrollList on '" + gameObject()->name() +
                               "' gave row " + std::to_string(row) +
                               " a view not taken with TakeRowView");
    Place(*view, row);
    return view;
}

void ScrollList::Place(RowView& view, int row) {
    auto* rt = dynamic_cast<engine::RectTransform*>(view.transform());
    if (!rt) throw std::logic_error("row view '" + view.gameObject()->name() + "' has no rect");
    const size_t r = static_cast<size_t>(row);
    const float size = m_ends[r] - m_starts[r];
    // Rows fill the content across and sit at their start along it.
    if (axis == Axis::Vertical) {
        // Anchored to the content's top edge and stretched across it. The y axis points up, so a
        // row starting at 75 is placed at -75.
        rt->setAnchorMin({0, 1});
        rt->setAnchorMax({1, 1});
        rt->setPivot({0.5f, 1});
        rt->setSizeDelta({0, size});
        rt->setAnchoredPosition({0, -m_starts[r]});
    } else {
        rt->setAnchorMin({0, 0});
        rt->setAnchorMax({0, 1});
        rt->setPivot({0, 0.5f});
        rt->setSizeDelta({size, 0});
        rt->setAnchoredPosition({m_starts[r], 0});
    }
    view.m_row = row;
}

void ScrollList::JumpToRow(int row, const Jump& jump) {
    CheckNotPreparing("jumped");
    StopJump();
    // An empty list has no row to clamp to; the upper bound below would be -1.
    if (m_starts.empty()) return;
    const size_t r = static_cast<size_t>(std::clamp(row, 0, rowCount() - 1));
    const float start = m_starts[r] - (jump.includeSpacing && r > 0 ? spacing : 0);
    // For a row from 75 to 135 with spacing 5 included, start is 70. With both offsets 0.5 and a
    // view of 60, the target is 70 + 32.5 - 30 = 72.5.
    const float target =
        start + jump.rowOffset * (m_ends[r] - start) - jump.listOffset * viewLength();
    if (jump.kind == JumpKind::Immediate || jump.duration <= 0) {
        setScrollPosition(target);
        return;
    }
    // The tween callbacks hold a handle instead of this, so they can tell when the list is gone.
    const engine::Handle<ScrollList> self(this);
    m_jump = tween::Tweens::To<float>(
        [self] { return self ? self->scrollPosition() : 0.0f; },
        [self](float p) {
            ScrollList* list = self.Get();
            uikit::ScrollView* view = list ? list->View() : nullptr;
            if (!view) return;
            if (view->dragging())
                list->StopJump();
            else
                list->setScrollPosition(p);
        },
        std::clamp(target, 0.0f, maxScrollPosition()), jump.duration);
    // Immediate has already returned above, so the last case is EaseInOut.
    const tween::Ease ease = jump.kind == JumpKind::Linear    ? tween::Ease::Linear
                             : jump.kind == JumpKind::EaseOut ? tween::Ease::OutCubic
                                                              : tween::Ease::InOutCubic;
    m_jump->SetEase(ease).LinkTo(this);
}

void ScrollList::StopJump() {
    if (m_jump) m_jump->Kill();
    m_jump.reset();
}

void ScrollList::Hook() {
    const engine::Handle<uikit::ScrollView> now(View());
    // LateUpdate calls this each time, so an unchanged view must cost no more than this
    // comparison.
    if (now == m_hooked) return;
    Unhook();
    m_hooked = now;
    if (uikit::ScrollView* view = m_hooked.Get()) {
        const engine::Handle<ScrollList> self(this);
        m_hookId = view->onValueChanged.AddListener([self](Vec2) {
            if (ScrollList* list = self.Get()) list->OnMoved();
        });
    }
}

void ScrollList::Unhook() {
    if (uikit::ScrollView* view = m_hooked.Get()) view->onValueChanged.RemoveListener(m_hookId);
    m_hooked.Reset();
    m_hookId = 0;
}

void ScrollList::OnMoved() {
    // A movement caused by the source while it prepares a row must not start a second Refresh
    // inside the first.
    if (!isActiveAndEnabled() || m_preparing) return;
    // Rows are brought up to date first, so onScrolled listeners find the new ones through
    // RowViewAt.
    Refresh();
    onScrolled.Invoke(scrollPosition());
}

void ScrollList::OnEnable() { Hook(); }

void ScrollList::OnDisable() {
    Unhook();
    StopJump();
}

void ScrollList::LateUpdate() { Hook(); }

}  // namespace keel::scroller
