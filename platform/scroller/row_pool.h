#pragma once
// RowPool: the idle row views of one list, a pool per row template. Take hands out an idle view
// made from the template (reactivated) or a new copy of it; Give deactivates a view and keeps it
// for the next Take of its template.
//
//   RowView* v = pool.Take(*rowTemplate, content);   // copy made under content when none idle
//   pool.Give(*v);
//
// Main thread only. Views stay owned by their scene parent; the pool holds handles, so a view
// destroyed by someone else simply drops out.

#include <cstdint>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/transform.h"
#include "platform/scroller/row_view.h"

namespace keel::scroller {

class RowPool {
public:
    // Throws std::invalid_argument when the template's copy has no RowView (its type is not
    // registered with the component registry).
    RowView* Take(const RowView& rowTemplate, engine::Transform* parent);
    void Give(RowView& view);
    // How many views Take has made, over the pool's life.
    int created() const { return m_created; }
    // How many views sit idle.
    int idle() const;

private:
    struct Pool {
        int32_t templateId;
        std::vector<engine::Handle<RowView>> views;
    };
    Pool& PoolOf(int32_t templateId);

    std::vector<Pool> m_pools;  // a list uses one or a few templates
    int m_created = 0;
};

}  // namespace keel::scroller
