// ResouceItem: the count setter and its complaint about negative counts.
#include "shell/resource/resouce_item.h"

#include "platform/engine/log.h"

namespace keel::shell {

void ResouceItem::SetRefCount(int value) {
    m_RefCount = value;
    if (value < 0) {
        const engine::Asset* obj = m_Obj.Get();
        engine::Log::Error("refcount < 0" + std::to_string(value) + " ," + (obj ? obj->name() : "name is null"));
    }
}

}  // namespace keel::shell
