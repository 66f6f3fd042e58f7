// Data tables: XML form to binary form, by the class the root element names.
#include "app/pack/data_tables.h"

#include <algorithm>
#include <pugixml.hpp>
#include <set>
#include <string_view>

#include "app/pack/pack_error.h"
#include "app/pack/pack_files.h"
#include "app/pack/pack_layout.h"
#include "shell/resource/buff_data.h"

namespace keel::app::pack {

namespace {

// Where an element sits: the names of its ancestors and its own, "BuffData/AllBuffList".
std::string PathOf(pugi::xml_node n) {
    std::string path = n.name();
    for (n = n.parent(); n && n.type() == pugi::node_element; n = n.parent())
        path = std::string(n.name()) + "/" + path;
    return path;
}

// Every element path, and every "path@attribute", a document holds.
std::set<std::string> NamesIn(const pugi::xml_document& doc) {
    std::set<std::string> names;
    for (pugi::xpath_node x : doc.select_nodes("//*")) {
        std::string path = PathOf(x.node());
        names.insert(path);
        for (pugi::xml_attribute a : x.node().attributes()) names.insert(path + "@" + a.name());
    }
    return names;
}

size_t LineAt(const std::string& text, ptrdiff_t offset) {
    if (offset < 0) return 0;
    return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
}

bool IsNamespaceDeclaration(std::string_view name) {
    return name == "xmlns" || name.starts_with("xmlns:");
}

// The reader of a table class takes the names it knows and skips the others, as the runtime
// does; the build refuses them instead. A name is known when the table's own XML form, written
// back from what was read, holds it too.
void CheckNamesKnown(const std::string& file, const std::string& text,
                     const pugi::xml_document& source, const std::string& written) {
    pugi::xml_document back;
    if (!back.load_buffer(written.data(), written.size()))
        throw PackError(file, "the table's XML form could not be read back");
    std::set<std::string> known = NamesIn(back);
    for (pugi::xpath_node x : source.select_nodes("//*")) {
        pugi::xml_node n = x.node();
        std::string path = PathOf(n);
        std::string where = "line " + std::to_string(LineAt(text, n.offset_debug())) + ": ";
        if (!known.count(path))
            throw PackError(file, where + "unknown element <" + std::string(n.name()) + "> (" +
                                      path + ")");
        for (pugi::xml_attribute a : n.attributes())
            if (!IsNamespaceDeclaration(a.name()) && !known.count(path + "@" + a.name()))
                throw PackError(file, where + "unknown attribute '" + std::string(a.name()) +
                                          "' of <" + std::string(n.name()) + ">");
    }
}

template <class Table>
std::string Convert(const std::string& file, const std::string& text,
                    const pugi::xml_document& source) {
    formats::Result<Table> table = Table::FromXml(text);
    if (!table.ok()) throw PackError(file, table.status().message());
    formats::Result<std::string> written = table->ToXml();
    if (!written.ok()) throw PackError(file, written.status().message());
    CheckNamesKnown(file, text, source, written.value());
    formats::Result<std::vector<uint8_t>> bytes = table->ToNrbf();
    if (!bytes.ok()) throw PackError(file, bytes.status().message());
    return {bytes.value().begin(), bytes.value().end()};
}

struct TableClass {
    const char* name;
    std::string (*convert)(const std::string& file, const std::string& text,
                           const pugi::xml_document& source);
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
        if (root == c.name) return c.convert(file, text, doc);
    throw PackError(file, "the root element <" + root + "> names no table class (BuffData)");
}

std::string DataTableAssetPath(const std::filesystem::path& file) {
    return std::string(TABLE_ASSET_PREFIX) + file.stem().string() + ".bytes";
}

}  // namespace keel::app::pack
