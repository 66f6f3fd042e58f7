#pragma once
// Composite formatting in the style the game's code and data use: "{index[,alignment][:format]}".
//
// Use it to build log lines and paths from numbered placeholders; "{{" and "}}" are literal
// braces. The alignment pads to a width (positive: right-aligned, negative: left-aligned). Numbers
// take the standard specifiers D, X, F, N, E, G, P, R (with an optional precision, e.g. "D3", "F2",
// "x8") and simple custom patterns of '0', '#', ',', '.', '%' with literal text around them
// ("0.00", "#,##0", "0.0 'ms'"). Text, characters and booleans ignore the specifier. Culture is
// invariant ('.' decimal point, ',' group separator); ties round away from zero.
//
//   std::string path = FormatComposite("{0}/output_{1}.txt", folder, stamp);
//   std::string line = FormatComposite("{0,-8}|{1:F2}", "fps", 59.9412);  // "fps     |59.94"
//
// Any thread. A FormatArg owns a copy of its text.

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace keel::shell {

// One argument of a composite format: text, a character, a boolean, an integer or a floating-point
// number. Constructed implicitly so that calls read like FormatComposite("{0}", 42).
class FormatArg {
public:
    enum class Kind { Text, Char, Bool, Signed, Unsigned, Float, Double };

    FormatArg(const char* text) : m_kind(Kind::Text), m_text(text ? text : "") {}
    FormatArg(std::string_view text) : m_kind(Kind::Text), m_text(text) {}
    FormatArg(std::string text) : m_kind(Kind::Text), m_text(std::move(text)) {}
    FormatArg(char c) : m_kind(Kind::Char), m_text(1, c) {}
    FormatArg(bool b) : m_kind(Kind::Bool), m_unsigned(b) {}
    template <std::signed_integral T>
        requires(!std::same_as<T, char>)
    FormatArg(T v) : m_kind(Kind::Signed), m_signed(v), m_bits(sizeof(T) * 8) {}
    template <std::unsigned_integral T>
        requires(!std::same_as<T, bool>)
    FormatArg(T v) : m_kind(Kind::Unsigned), m_unsigned(v), m_bits(sizeof(T) * 8) {}
    FormatArg(float v) : m_kind(Kind::Float), m_double(v) {}
    FormatArg(double v) : m_kind(Kind::Double), m_double(v) {}
    FormatArg(long double v) : m_kind(Kind::Double), m_double(static_cast<double>(v)) {}
    // Other pointers would silently turn into booleans.
    template <class T>
    FormatArg(T*) = delete;
    FormatArg(std::nullptr_t) = delete;

    Kind kind() const { return m_kind; }
    const std::string& text() const { return m_text; }  // Text and Char
    bool boolean() const { return m_unsigned != 0; }
    int64_t signedValue() const { return m_signed; }
    uint64_t unsignedValue() const { return m_unsigned; }
    double floating() const { return m_double; }
    int bits() const { return m_bits; }  // width of the original integer type

private:
    Kind m_kind;
    std::string m_text;
    int64_t m_signed = 0;
    uint64_t m_unsigned = 0;
    double m_double = 0;
    int m_bits = 0;
};

// The formatted text. A malformed format (an unmatched brace, an index without an argument, a bad
// alignment or an unknown specifier) is logged at error level and gives the empty text.
std::string FormatComposite(std::string_view format, std::span<const FormatArg> args);
// As FormatComposite, but a malformed format (logged the same way) gives nullopt, so that a caller
// can tell it from a format whose text is empty.
std::optional<std::string> TryFormatComposite(std::string_view format,
                                              std::span<const FormatArg> args);

template <class... Args>
    requires(std::constructible_from<FormatArg, const Args&> && ...)
std::string FormatComposite(std::string_view format, const Args&... args) {
    const FormatArg list[sizeof...(Args) + 1] = {FormatArg(args)..., FormatArg("")};
    return FormatComposite(format, std::span<const FormatArg>(list, sizeof...(Args)));
}

// The text form of one value, as "{0}" gives it: numbers in their shortest round-trip form,
// booleans as "True" and "False".
std::string ToText(const FormatArg& value);

}  // namespace keel::shell
