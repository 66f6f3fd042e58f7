#pragma once
// RowView: the component on the root of every row a ScrollList shows. Rows are made from a
// template row (a RowView, or a type derived from it, in the list's layout) and recycled: a row
// that leaves the viewport goes back to its template's pool and is handed out again for the next
// row that comes into view.
//
//   RowView* view = list.TakeRowView(*rowTemplate);   // inside ScrollListSource::RowViewFor
//   view->row();                                      // the row it shows once placed, -1 pooled
//
// Main thread only. The list's content object owns the rows (they are its children).

#include "platform/uikit/base_behaviour.h"

namespace keel::scroller {

class RowView : public uikit::BaseBehaviour {
public:
    // The row shown, or -1 while the view is pooled or lent to a data source.
    int row() const { return m_row; }
    // The instance id of the template this view was made from (its pool), 0 for a template.
    int32_t templateId() const { return m_templateId; }

private:
    friend class RowPool;
    friend class ScrollList;
    int m_row = -1;
    int32_t m_templateId = 0;
};

}  // namespace keel::scroller
