#pragma once
// BuffData: the buff table (rows of BuffBase, each with strings and BuffTest entries), in its
// binary (NRBF) and XML forms, with the lookup by id that Init builds.
//
//   Result<BuffData> t = BuffData::FromNrbf(bytes);
//   if (t.ok()) { t->Init(); const BuffBase* b = t->FinBuffById(3); }
//
// Null and empty differ: a null list or string is nullopt; list entries may be null. Plain
// values used on the main thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/formats/result.h"
#include "shell/resource/excel_base.h"

namespace keel::shell {

// Stored as its 32-bit value; values outside the named ones are kept as they are.
enum class BuffEnum : int32_t { None = 0, Ranshao = 1, Bingdong = 2, Du = 3 };

struct BuffTest {
    int32_t Id = 0;
    std::optional<std::string> Name;
};

struct BuffBase {
    int32_t Id = 0;
    std::optional<std::string> Name;
    std::optional<std::string> OutLook;
    float Time = 0.0f;
    BuffEnum BuffType = BuffEnum::None;
    std::optional<std::vector<std::optional<std::string>>> AllString;
    std::optional<std::vector<std::optional<BuffTest>>> AllBuffList;
};

class BuffData : public ExcelBase {
public:
    // Id -> row, in insertion order: as stored in the binary form, or as built by Init.
    using BuffDic = std::vector<std::pair<int32_t, std::optional<BuffBase>>>;

    std::optional<BuffDic> AllBuffDic = BuffDic{};
    std::optional<std::vector<std::optional<BuffBase>>> AllBuffList;
    std::optional<std::vector<std::optional<BuffBase>>> MonsterBuffList;

    // Rebuilds AllBuffDic from AllBuffList in list order; of rows sharing an id the first is
    // kept, null rows are skipped. MonsterBuffList is not indexed.
    void Init() override;
    // The AllBuffDic row with this id, or nullptr. Borrowed: valid until the table changes.
    const BuffBase* FinBuffById(int32_t id) const;

    // The .NET binary form. The stored dictionary is decoded too (keys must be unique).
    static formats::Result<BuffData> FromNrbf(std::span<const uint8_t> bytes);
    formats::Result<std::vector<uint8_t>> ToNrbf() const;

    // The XML form: root <BuffData>, <AllBuffList>/<MonsterBuffList> rows with attributes Id,
    // Name, OutLook, Time, BuffType (the value's name) and <AllString>/<AllBuffList> children.
    // The dictionary is not part of it (reads as empty); absent lists read as empty. Writing fails
    // for a BuffType without a name or a string holding a NUL character.
    static formats::Result<BuffData> FromXml(std::string_view text);
    formats::Result<std::string> ToXml() const;

    // {"type": "BuffData", "AllBuffList": [...]|null, "MonsterBuffList": [...]|null,
    //  "AllBuffDic": {"<id>": BuffBase|null, ...}|null}.
    std::string ToJson(int indent = 2) const;

private:
    void Reindex();
    std::unordered_map<int32_t, size_t> m_Index;  // id -> position in AllBuffDic
};

}  // namespace keel::shell
