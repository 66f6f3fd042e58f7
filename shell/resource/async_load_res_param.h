#pragma once
// The records of asynchronous loading: priorities, the two callback forms, one waiting caller
// (AsyncCallBack) and one pending request per resource (AsyncLoadResParam).
//
//   rm.AsyncLoadResource(path, [](const std::string& p, engine::Object* asset, const AsyncParam& a,
//                                 const AsyncParam&, const AsyncParam&) { ... },
//                        RES_MIDDLE, false, std::any(42));
//
// Records come from the resource manager's pools and are reset before they go back. Main thread
// only. A callback receives borrowed pointers, valid for the call.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/object.h"

namespace keel::shell {

class ResouceObj;

enum LoadResPriority : int {
    RES_HIGHT = 0,
    RES_MIDDLE = 1,
    RES_SLOW = 2,
    RES_NUM = 3,  // the number of priorities
};

// An extra argument handed back to a callback unchanged.
using AsyncParam = std::any;

// Object form: receives the loaded asset, or null when it could not be loaded.
using OnAsyncObjFinish = std::function<void(const std::string& path, engine::Object* obj, const AsyncParam& param1,
                                            const AsyncParam& param2, const AsyncParam& param3)>;
// Record form, on behalf of a scene-object record.
using OnAsyncFinsih = std::function<void(const std::string& path, ResouceObj* resObj, const AsyncParam& param1,
                                         const AsyncParam& param2, const AsyncParam& param3)>;

// One caller waiting for a resource.
class AsyncCallBack {
public:
    OnAsyncFinsih m_DealFinish;      // record form
    ResouceObj* m_ResObj = nullptr;  // the record of a record-form caller (borrowed)
    OnAsyncObjFinish m_DealObjFinish;  // object form
    AsyncParam m_Param1, m_Param2, m_Param3;

    void Reset() {
        m_DealFinish = nullptr;
        m_ResObj = nullptr;
        m_DealObjFinish = nullptr;
        m_Param1.reset();
        m_Param2.reset();
        m_Param3.reset();
    }
};

// One pending request per resource; every caller of that resource waits on it.
class AsyncLoadResParam {
public:
    std::vector<std::unique_ptr<AsyncCallBack>> m_CallBackList;  // in arrival order
    uint32_t m_Crc = 0;
    std::string m_Path;     // the first caller's path, passed to every callback
    bool m_Sprite = false;  // load as a sprite rather than as any kind
    LoadResPriority m_Priority = RES_SLOW;

    // The callback records must have been given back already.
    void Reset() {
        m_CallBackList.clear();
        m_Crc = 0;
        m_Path.clear();
        m_Sprite = false;
        m_Priority = RES_SLOW;
    }
};

}  // namespace keel::shell
