// XML forms: attribute parsing with the .NET XML serializer's spellings, document set-up.
#include "platform/formats/xml_form.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace keel::formats::xml {
namespace {

std::string_view Trim(std::string_view s) {
    const char* ws = " \t\r\n";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

[[noreturn]] void Malformed(const pugi::xml_node& node, const char* name, std::string_view value, const char* expected) {
    throw FormatError(std::string("XML: attribute ") + name + " of <" + node.name() + "> is \"" + std::string(value) +
                      "\", not " + expected);
}

template <class T>
T Integer(const pugi::xml_node& node, const char* name, const char* expected) {
    pugi::xml_attribute a = node.attribute(name);
    if (!a) return 0;
    std::string_view s = Trim(a.value());
    std::string_view digits = !s.empty() && s[0] == '+' ? s.substr(1) : s;
    T v{};
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) Malformed(node, name, a.value(), expected);
    return v;
}

// pugixml takes C strings, which end at the first NUL.
const char* Text(const std::string& s, const char* kind, const char* name) {
    if (s.find('\0') != std::string::npos) {
        throw FormatError(std::string("XML: ") + kind + " " + name +
                          " holds a NUL character, which XML cannot represent");
    }
    return s.c_str();
}

// How deep elements nest below the document (its root element counts 1), walked without recursion.
size_t Depth(const pugi::xml_document& doc) {
    size_t depth = 0, deepest = 0;
    pugi::xml_node n = doc.first_child();
    while (n) {
        if (n.type() == pugi::node_element) deepest = std::max(deepest, depth + 1);
        if (n.first_child()) {
            n = n.first_child();
            ++depth;
            continue;
        }
        while (n && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        if (n) n = n.next_sibling();
    }
    return deepest;
}

}  // namespace

Result<std::unique_ptr<pugi::xml_document>> Parse(std::string_view text, std::string_view rootName) {
    auto doc = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result r = doc->load_buffer(text.data(), text.size());
    if (!r) {
        return Status::Invalid(std::string("XML: ") + r.description() + " at offset " + std::to_string(r.offset));
    }
    if (Depth(*doc) > MAX_DEPTH)
        return Status::Invalid("XML: elements nested deeper than " + std::to_string(MAX_DEPTH) + " levels");
    pugi::xml_node root = doc->document_element();
    if (rootName != root.name()) {
        return Status::Invalid("XML: root element is <" + std::string(root.name()) + ">, expected <" + std::string(rootName) + ">");
    }
    return doc;
}

std::optional<std::string> StringAttr(const pugi::xml_node& node, const char* name) {
    pugi::xml_attribute a = node.attribute(name);
    if (!a) return std::nullopt;
    return std::string(a.value());
}

int32_t Int32Attr(const pugi::xml_node& node, const char* name) { return Integer<int32_t>(node, name, "a 32-bit integer"); }

uint32_t UInt32Attr(const pugi::xml_node& node, const char* name) {
    return Integer<uint32_t>(node, name, "an unsigned 32-bit integer");
}

float SingleAttr(const pugi::xml_node& node, const char* name) {
    pugi::xml_attribute a = node.attribute(name);
    if (!a) return 0.0f;
    std::string_view s = Trim(a.value());
    if (s == "INF" || s == "Infinity") return INFINITY;
    if (s == "-INF" || s == "-Infinity") return -INFINITY;
    if (s == "NaN") return NAN;
    std::string_view digits = !s.empty() && s[0] == '+' ? s.substr(1) : s;
    float v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::general);
    // from_chars would also take "inf" and "nan"; the serializer spells those only as above.
    bool special = digits.find_first_of("iInN") != std::string_view::npos;
    if (digits.empty() || special || ec != std::errc() || end != digits.data() + digits.size()) {
        Malformed(node, name, a.value(), "a float");
    }
    return v;
}

int32_t EnumAttr(const pugi::xml_node& node, const char* name, std::span<const char* const> names) {
    pugi::xml_attribute a = node.attribute(name);
    if (!a) return 0;
    std::string_view s = Trim(a.value());
    for (size_t i = 0; i < names.size(); ++i) {
        if (s == names[i]) return static_cast<int32_t>(i);
    }
    Malformed(node, name, a.value(), "a value name");
}

void SetString(pugi::xml_node& node, const char* name, const std::optional<std::string>& value) {
    if (value) node.append_attribute(name).set_value(Text(*value, "attribute", name));
}

void AppendText(pugi::xml_node& node, const char* name, const std::string& text) {
    node.append_child(name).text().set(Text(text, "element", name));
}

void SetInt(pugi::xml_node& node, const char* name, int64_t value) {
    node.append_attribute(name).set_value(std::to_string(value).c_str());
}

void SetSingle(pugi::xml_node& node, const char* name, float value) {
    char buf[32];
    if (std::isnan(value)) {
        std::snprintf(buf, sizeof buf, "NaN");
    } else if (std::isinf(value)) {
        std::snprintf(buf, sizeof buf, value > 0 ? "INF" : "-INF");
    } else {
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(value));
    }
    node.append_attribute(name).set_value(buf);
}

std::unique_ptr<pugi::xml_document> NewDocument(const char* rootName) {
    auto doc = std::make_unique<pugi::xml_document>();
    pugi::xml_node decl = doc->append_child(pugi::node_declaration);
    decl.append_attribute("version").set_value("1.0");
    decl.append_attribute("encoding").set_value("utf-8");
    pugi::xml_node root = doc->append_child(rootName);
    root.append_attribute("xmlns:xsd").set_value("http://www.w3.org/2001/XMLSchema");
    root.append_attribute("xmlns:xsi").set_value("http://www.w3.org/2001/XMLSchema-instance");
    return doc;
}

std::string ToText(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    return out.str();
}

}  // namespace keel::formats::xml
