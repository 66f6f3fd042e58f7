#pragma once
// XML forms of serialisable classes: parsing a document and reading and writing member values
// the way the .NET XML serializer spells them (attributes for scalars, repeated elements for
// lists; floats as "INF", "-INF", "NaN" when not finite; enums by value name).
//
//   Result<std::unique_ptr<pugi::xml_document>> doc = xml::Parse(text, "BuffData");
//   int32_t id = xml::Int32Attr(node, "Id");   // 0 when absent; throws FormatError when malformed
//
// Attribute readers throw FormatError; callers catch it at their API edge. Any thread; pugixml
// documents are not shared between threads.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "platform/formats/result.h"

namespace keel::formats::xml {

// Elements may nest this deep (the root element counts 1); deeper documents are refused.
inline constexpr size_t MAX_DEPTH = 256;

// Parses `text` and checks that the root element is `rootName` and the nesting depth.
Result<std::unique_ptr<pugi::xml_document>> Parse(std::string_view text, std::string_view rootName);

// Absent attribute -> nullopt (a null string); present -> its text, possibly empty.
std::optional<std::string> StringAttr(const pugi::xml_node& node, const char* name);
// Absent attribute -> 0.
int32_t Int32Attr(const pugi::xml_node& node, const char* name);
uint32_t UInt32Attr(const pugi::xml_node& node, const char* name);
float SingleAttr(const pugi::xml_node& node, const char* name);
// The index of the attribute's value in `names` (an enum whose values are 0, 1, 2, ...);
// absent -> 0.
int32_t EnumAttr(const pugi::xml_node& node, const char* name, std::span<const char* const> names);

// Writing: strings are skipped when null; floats use nine significant digits. XML cannot hold
// a NUL character: a string with one throws FormatError instead of being cut short there.
void SetString(pugi::xml_node& node, const char* name, const std::optional<std::string>& value);
// Appends a child element `name` with `text` as its content.
void AppendText(pugi::xml_node& node, const char* name, const std::string& text);
void SetInt(pugi::xml_node& node, const char* name, int64_t value);
void SetSingle(pugi::xml_node& node, const char* name, float value);

// A new document with the declaration and a root element named `rootName`, carrying the
// serializer's usual namespace declarations.
std::unique_ptr<pugi::xml_document> NewDocument(const char* rootName);
std::string ToText(const pugi::xml_document& doc);

}  // namespace keel::formats::xml
