// JsonWriter: layout, string escaping and number formatting.
#include "platform/formats/json_text.h"

#include <cmath>
#include <cstdio>

namespace keel::formats {

void JsonWriter::NewLine() {
    if (m_Indent <= 0) return;
    m_Out += '\n';
    m_Out.append(m_Levels.size() * static_cast<size_t>(m_Indent), ' ');
}

void JsonWriter::BeforeValue() {
    if (m_AfterKey) {
        m_AfterKey = false;
        return;
    }
    if (m_Levels.empty()) return;
    if (!m_Levels.back().empty) m_Out += ',';
    m_Levels.back().empty = false;
    NewLine();
}

JsonWriter& JsonWriter::BeginObject() {
    BeforeValue();
    m_Out += '{';
    m_Levels.push_back({true, true});
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue();
    m_Out += '[';
    m_Levels.push_back({false, true});
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    bool empty = m_Levels.back().empty;
    m_Levels.pop_back();
    if (!empty) NewLine();
    m_Out += '}';
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    bool empty = m_Levels.back().empty;
    m_Levels.pop_back();
    if (!empty) NewLine();
    m_Out += ']';
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
    BeforeValue();
    Escaped(key);
    m_Out += m_Indent > 0 ? ": " : ":";
    m_AfterKey = true;
    return *this;
}

JsonWriter& JsonWriter::Null() {
    BeforeValue();
    m_Out += "null";
    return *this;
}

JsonWriter& JsonWriter::Bool(bool v) {
    BeforeValue();
    m_Out += v ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Int(int64_t v) {
    BeforeValue();
    m_Out += std::to_string(v);
    return *this;
}

JsonWriter& JsonWriter::UInt(uint64_t v) {
    BeforeValue();
    m_Out += std::to_string(v);
    return *this;
}

JsonWriter& JsonWriter::Number(double v, int digits) {
    if (std::isnan(v)) return String("NaN");
    if (std::isinf(v)) return String(v > 0 ? "Infinity" : "-Infinity");
    BeforeValue();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    m_Out += buf;
    return *this;
}

JsonWriter& JsonWriter::Float(float v) { return Number(v, 9); }
JsonWriter& JsonWriter::Double(double v) { return Number(v, 17); }

JsonWriter& JsonWriter::String(std::string_view v) {
    BeforeValue();
    Escaped(v);
    return *this;
}

void JsonWriter::Escaped(std::string_view v) {
    static const char* HEX = "0123456789abcdef";
    m_Out += '"';
    size_t i = 0;
    while (i < v.size()) {
        auto c = static_cast<unsigned char>(v[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': m_Out += "\\\""; break;
                case '\\': m_Out += "\\\\"; break;
                case '\b': m_Out += "\\b"; break;
                case '\f': m_Out += "\\f"; break;
                case '\n': m_Out += "\\n"; break;
                case '\r': m_Out += "\\r"; break;
                case '\t': m_Out += "\\t"; break;
                default:
                    if (c < 0x20) {
                        m_Out += "\\u00";
                        m_Out += HEX[c >> 4];
                        m_Out += HEX[c & 15];
                    } else {
                        m_Out += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        // A well-formed multi-byte sequence passes through; anything else becomes U+FFFD.
        size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        bool ok = n != 0 && i + n <= v.size();
        uint32_t cp = n == 0 ? 0 : c & (0x7Fu >> n);
        for (size_t k = 1; ok && k < n; ++k) {
            auto d = static_cast<unsigned char>(v[i + k]);
            ok = (d & 0xC0) == 0x80;
            cp = (cp << 6) | (d & 0x3Fu);
        }
        ok = ok && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) &&
             cp >= (n == 2 ? 0x80u : n == 3 ? 0x800u : 0x10000u);
        if (ok) {
            m_Out.append(v.substr(i, n));
            i += n;
        } else {
            m_Out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    m_Out += '"';
}

std::string JsonWriter::Take() { return std::move(m_Out); }

}  // namespace keel::formats
