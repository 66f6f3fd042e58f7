// RowPool: idle row views per template, and new copies when none is idle.
#include "platform/scroller/row_pool.h"

#include <stdexcept>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/instantiate.h"

namespace keel::scroller {

// Reuses row views by keying each on the id of its template. Take stamps that id on a new copy and
// Give reads it back, so a view returns to the pool it can be taken from again. Handles whose view
// died while idle are dropped when Take meets them.
RowPool::Pool& RowPool::PoolOf(int32_t templateId) {
    for (Pool& p : m_pools)
        if (p.templateId == templateId) return p;
    return m_pools.emplace_back(Pool{templateId, {}});
}

RowView* RowPool::Take(const RowView& rowTemplate, engine::Transform* parent) {
    // A view made by the pool can serve as a template too: its stamp leads to the pool of the
    // template it came from.
    const int32_t id = rowTemplate.m_templateId ? rowTemplate.m_templateId
                                                : rowTemplate.GetInstanceID();
    Pool& pool = PoolOf(id);
    while (!pool.views.empty()) {
        RowView* view = pool.views.back().Get();
        pool.views.pop_back();
        if (!view || view->gameObject()->destroying()) continue;
        view->gameObject()->SetActive(true);
        return view;
    }
    engine::GameObject* copy = engine::Instantiate(*rowTemplate.gameObject(), parent, false);
    RowView* view = copy ? copy->GetComponent<RowView>() : nullptr;
    if (!view) {
        // Destroyed before the throw, so the unusable copy does not stay behind under the parent.
        if (copy) engine::Engine::DestroyImmediate(copy);
        throw std::invalid_argument("row template '" + rowTemplate.gameObject()->name() +
                                    "' copies without its row view (type not registered)");
    }
    view->m_templateId = id;
    copy->SetActive(true);
    ++m_created;
    return view;
}

void RowPool::Give(RowView& view) {
    view.m_row = -1;
    view.gameObject()->SetActive(false);
    PoolOf(view.m_templateId).views.emplace_back(&view);
}

int RowPool::idle() const {
    int n = 0;
    for (const Pool& p : m_pools)
        for (const auto& v : p.views) n += v.Get() ? 1 : 0;
    return n;
}

}  // namespace keel::scroller
