#pragma once
// Data tables of the content build: a table's XML form (SRC/Data/<Name>.xml, the root element
// naming its class) converted to the binary form the runtime decodes, shipped as the text asset
// TABLE_ASSET_PREFIX + <Name> + ".bytes".
//
//   std::string bytes = ConvertDataTable("content/demo/Data/BuffData.xml");   // NRBF stream
//
// Table classes: BuffData. PackError naming the file when it is unreadable, not XML, of an
// unknown class or not a valid table of its class, or holds an element or attribute its class
// does not have (with the line). Any thread.

#include <filesystem>
#include <string>

namespace keel::app::pack {

std::string ConvertDataTable(const std::filesystem::path& file);
// "Assets/GameData/Data/Binary/BuffData.bytes" for "BuffData.xml".
std::string DataTableAssetPath(const std::filesystem::path& file);

}  // namespace keel::app::pack
