#pragma once
// JsonWriter: streams JSON text with exact control over number formatting (floats with nine
// significant digits, non-finite values as strings), for the dumps of decoded data.
//
//   JsonWriter w(2);
//   w.BeginObject().Key("Time").Float(0.1f).Key("Name").Null().EndObject();
//   std::string text = w.Take();   // {"Time": 0.100000001, "Name": null} laid out with indent 2
//
// indent 0 gives compact text without any blanks. One writer per thread; not shared.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keel::formats {

class JsonWriter {
public:
    explicit JsonWriter(int indent = 2) : m_Indent(indent) {}

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view key);

    JsonWriter& Null();
    JsonWriter& Bool(bool v);
    JsonWriter& Int(int64_t v);
    JsonWriter& UInt(uint64_t v);
    // Nine significant digits (enough to round-trip a float), the sign of -0 kept; NaN and the
    // infinities as the strings "NaN", "Infinity", "-Infinity".
    JsonWriter& Float(float v);
    // Seventeen significant digits, same rules for non-finite values.
    JsonWriter& Double(double v);
    // UTF-8 text; invalid byte sequences become U+FFFD.
    JsonWriter& String(std::string_view v);
    JsonWriter& String(const char* v) { return String(std::string_view(v)); }
    JsonWriter& String(const std::string& v) { return String(std::string_view(v)); }
    JsonWriter& String(const std::optional<std::string>& v) { return v ? String(std::string_view(*v)) : Null(); }

    std::string Take();

private:
    void BeforeValue();
    void NewLine();
    void Escaped(std::string_view v);
    JsonWriter& Number(double v, int digits);

    struct Level {
        bool object;
        bool empty;
    };
    int m_Indent;
    bool m_AfterKey = false;
    std::vector<Level> m_Levels;
    std::string m_Out;
};

}  // namespace keel::formats
