#pragma once
// ConfigerManager: the data tables, each decoded once from its binary text asset, indexed by
// its Init() and kept by its resource path until the manager is destroyed.
//
//   BuffData* buffs = ConfigerManager::Instance().FindData<BuffData>(CFG::TABLE_BUFF);
//   if (buffs) if (const BuffBase* b = buffs->FinBuffById(3)) ...
//
// A path whose table could not be loaded is remembered as empty and not tried again. Main
// thread only. The manager owns its tables; the pointers it returns are valid until
// DestroyInstance().

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/engine/log.h"
#include "shell/base/singleton.h"
#include "shell/resource/binary_serialize_opt.h"
#include "shell/resource/excel_base.h"

namespace keel::shell {

// Table paths.
struct CFG {
    static constexpr const char* TABLE_MONSTER = "Assets/GameData/Data/Binary/MonsterData.bytes";
    static constexpr const char* TABLE_BUFF = "Assets/GameData/Data/Binary/BuffData.bytes";
};

// A table class: default-constructible, with the binary form.
template <class T>
concept ExcelTable = std::derived_from<T, ExcelBase> && std::default_initializable<T> && Serializable<T>;

class ConfigerManager : public Singleton<ConfigerManager> {
public:
    // Loads, indexes and keeps the table at `path`; a path loaded before logs an error and gives
    // the kept table (null when it is of another class or failed).
    template <ExcelTable T>
    T* LoadData(const std::string& path) {
        if (path.empty()) return nullptr;
        if (auto it = m_AllExcelData.find(path); it != m_AllExcelData.end()) {
            engine::Log::Error("重复加载相同配置文件" + path);
            return dynamic_cast<T*>(it->second.get());
        }
        std::unique_ptr<T> table = BinarySerializeOpt::BinaryDeserilize<T>(path);
        if (table != nullptr) table->Init();
        T* kept = table.get();
        m_AllExcelData.emplace(path, std::move(table));
        return kept;
    }

    // The kept table at `path`, loading it on first use.
    template <ExcelTable T>
    T* FindData(const std::string& path) {
        if (path.empty()) return nullptr;
        if (auto it = m_AllExcelData.find(path); it != m_AllExcelData.end()) return dynamic_cast<T*>(it->second.get());
        return LoadData<T>(path);
    }

private:
    friend class Singleton<ConfigerManager>;
    ConfigerManager() = default;

    std::unordered_map<std::string, std::unique_ptr<ExcelBase>> m_AllExcelData;  // by exact path; may be null
};

}  // namespace keel::shell
