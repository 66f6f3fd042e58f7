#pragma once
// ResouceObj: the object manager's record of one scene-object copy made from a template: the
// template's key and cache entry, the copy, its pool state and, for an asynchronous copy, the
// caller's callback and arguments.
//
//   std::unique_ptr<ResouceObj> r = pool.Spawn(true);
//   r->m_Crc = Crc32::GetCrc32(path); ... r->Reset(); pool.Recycle(std::move(r));
//
// Records come from the registry's ResouceObj pool and are reset before they go back. Main
// thread only; the record borrows the cache entry and holds weak handles to engine objects.

#include <cstdint>

#include "platform/engine/game_object.h"
#include "shell/resource/async_load_res_param.h"
#include "shell/resource/resouce_item.h"

namespace keel::shell {

class OfflineData;

class ResouceObj {
public:
    uint32_t m_Crc = 0;                        // key of the template
    ResouceItem* m_ResItem = nullptr;          // the template's cache entry (borrowed)
    engine::Handle<engine::GameObject> m_CloneObj;  // the copy
    int32_t m_CloneObjId = 0;                  // the copy's instance id, kept after it is destroyed
    bool m_bClear = true;                      // cache clearing may destroy the parked copy
    int64_t m_Guid = 0;                        // id of the asynchronous request that made it
    bool m_Already = false;                    // parked in a pool
    bool m_SetSceneParent = false;             // asynchronous: put the copy under the scene parent
    OnAsyncObjFinish m_DealFinish;             // asynchronous: the caller's callback
    AsyncParam m_Param1, m_Param2, m_Param3;   // asynchronous: the caller's arguments
    engine::Handle<OfflineData> m_OfflineData;  // the copy's offline data, if any

    void Reset() {
        m_Crc = 0;
        m_ResItem = nullptr;
        m_CloneObj.Reset();
        m_CloneObjId = 0;
        m_bClear = true;
        m_Guid = 0;
        m_Already = false;
        m_SetSceneParent = false;
        m_DealFinish = nullptr;
        m_Param1.reset();
        m_Param2.reset();
        m_Param3.reset();
        m_OfflineData.Reset();
    }
};

}  // namespace keel::shell
