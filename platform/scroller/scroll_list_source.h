#pragma once
// ScrollListSource: what a ScrollList asks of whoever owns its data: how many rows there are,
// how long each row is along the scroll axis, and the view of one row.
//
//   struct Names : ScrollListSource {
//       int RowCount(ScrollList&) override { return 300; }
//       float RowSize(ScrollList&, int) override { return 60; }
//       RowView* RowViewFor(ScrollList& list, int row) override {
//           RowView* v = list.TakeRowView(*rowTemplate);   // recycled or new
//           /* fill v for row */ return v;
//       }
//   };
//
// Main thread only. The list borrows its source; a source that goes away first clears itself
// from the list (ScrollList::setSource(nullptr)). Exceptions thrown here reach the list's caller.

namespace keel::scroller {

class ScrollList;
class RowView;

class ScrollListSource {
public:
    virtual ~ScrollListSource() = default;
    virtual int RowCount(ScrollList& list) = 0;
    // Along the scroll axis, in UI units; asked for every row when the list reloads.
    virtual float RowSize(ScrollList& list, int row) = 0;
    // The view to show row in, taken with list.TakeRowView and filled for that row.
    virtual RowView* RowViewFor(ScrollList& list, int row) = 0;
};

}  // namespace keel::scroller
