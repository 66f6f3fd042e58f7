// Data tables: XML form to binary form, by the class the root element names.
#include "app/pack/data_tables.h"

#include <pugixml.hpp>

#include "app/pack/pack_error.h"
#include "app/pack/pack_files.h"
#include "app/pack/pack_layout.h"
#include "shell/resource/buff_data.h"

namespace keel::app::pack {

namespace {

template <class Table>
std::string Convert(const std::string& file, const std::string& text) {
    formats::Result<Table> table = Table::FromXml(text);
    if (!table.ok()) throw PackError(file, table.status().message());
    formats::Result<std::vector<uint8_t>> bytes = table->ToNrbf();
    if (!bytes.ok()) throw PackError(file, bytes.status().message());
    return {bytes.value().begin(), bytes.value().end()};
}

struct TableClass {
    const char* name;
    std::string (*convert)(const std::string& file, const std::string& text);
};
constexpr TableClass TABLE_CLASSES[] = {
    {"BuffData", Convert<shell::BuffData>},
};

}  // namespace

std::string ConvertDataTable(const std::filesystem::path& path) {
    std::string file = path.string();
    std::string text = ReadWholeFile(path);
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed) throw PackError(file, std::string("not valid XML: ") + parsed.description());
    std::string root = doc.document_element().name();
    for (const TableClass& c : TABLE_CLASSES)
        if (root == c.name) return c.convert(file, text);
    throw PackError(file, "the root element <" + root + "> names no table class (BuffData)");
}

std::string DataTableAssetPath(const std::filesystem::path& file) {
    return std::string(TABLE_ASSET_PREFIX) + file.stem().string() + ".bytes";
}

}  // namespace keel::app::pack
