// Composite formatting: the "{index,alignment:format}" parser and the number formatters behind it.
#include "shell/base/composite_format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/engine/log.h"

namespace keel::shell {
namespace {

constexpr int MAX_INDEX = 1000000;      // same bound as the alignment: beyond it is a typo
constexpr int MAX_ALIGNMENT = 1000000;
constexpr int MAX_PRECISION = 99;
constexpr int DOUBLE_GENERAL_DIGITS = 15;  // digits before "G" switches to exponent notation
constexpr int FLOAT_GENERAL_DIGITS = 7;

// A finite number as decimal digits: value = 0.d1d2d3... x 10^scale. `digits` has no leading or
// trailing zeros and is empty for zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    int scale = 0;
};

void Trim(Decimal& d) {
    size_t first = d.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        d.digits.clear();
        d.scale = 0;
        return;
    }
    d.digits.erase(0, first);
    d.scale -= static_cast<int>(first);
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
}

Decimal FromInteger(bool negative, uint64_t magnitude) {
    Decimal d{negative, std::to_string(magnitude), 0};
    d.scale = static_cast<int>(d.digits.size());
    Trim(d);
    return d;
}

// Reads the output of std::to_chars in scientific form: "-d.ddde+XX".
Decimal FromScientific(std::string_view text) {
    Decimal d;
    size_t i = 0;
    if (text[i] == '-') {
        d.negative = true;
        ++i;
    }
    for (; i < text.size() && text[i] != 'e'; ++i)
        if (text[i] != '.') d.digits += text[i];
    int exponent = 0;
    if (i < text.size()) {
        size_t e = i + 1;
        if (text[e] == '+') ++e;
        std::from_chars(text.data() + e, text.data() + text.size(), exponent);
    }
    d.scale = exponent + 1;
    Trim(d);
    return d;
}

// Shortest digits that read back as the same value.
Decimal Shortest(double v, bool isFloat) {
    char buf[64];
    std::to_chars_result r = isFloat
        ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::scientific)
        : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    return FromScientific(std::string_view(buf, r.ptr - buf));
}

// Every digit of the binary value (a double has at most 767 significant decimal digits), so that
// rounding sees true ties.
Decimal Exact(double v) {
    char buf[800];
    std::to_chars_result r =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 766);
    return FromScientific(std::string_view(buf, r.ptr - buf));
}

// Keeps `count` significant digits, ties away from zero.
void RoundDigits(Decimal& d, int count) {
    if (count >= static_cast<int>(d.digits.size())) return;
    if (count < 0) {
        d.digits.clear();
        d.scale = 0;
        return;
    }
    bool up = d.digits[count] >= '5';
    d.digits.resize(count);
    if (up) {
        int i = count;
        while (i > 0 && d.digits[i - 1] == '9') --i;
        d.digits.resize(i);
        if (i > 0) {
            ++d.digits[i - 1];
        } else {
            d.digits.assign(1, '1');
            ++d.scale;
        }
    }
    Trim(d);
}

char DigitAt(const Decimal& d, int index) {
    return index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[index] : '0';
}

void Group(std::string& integer) {
    for (int i = static_cast<int>(integer.size()) - 3; i > 0; i -= 3) integer.insert(i, 1, ',');
}

std::string IntegerPart(const Decimal& d) {
    std::string s;
    for (int i = 0; i < d.scale; ++i) s += DigitAt(d, i);
    return s;
}

std::string Sign(const Decimal& d) { return d.negative && !d.digits.empty() ? "-" : ""; }

// F, N (grouped) and the body of P: rounded to `decimals` places.
std::string Fixed(Decimal d, int decimals, bool grouped) {
    RoundDigits(d, d.scale + decimals);
    std::string integer = IntegerPart(d);
    if (integer.empty()) integer.push_back('0');
    if (grouped) Group(integer);
    std::string out = Sign(d) + integer;
    if (decimals > 0) out += '.';
    for (int k = 0; k < decimals; ++k) out += DigitAt(d, d.scale + k);
    return out;
}

std::string Exponent(int exponent, int minDigits, char letter) {
    std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    if (static_cast<int>(digits.size()) < minDigits)
        digits.insert(0, minDigits - digits.size(), '0');
    return std::string(1, letter) + (exponent < 0 ? '-' : '+') + digits;
}

// E: one digit, `decimals` places, a signed exponent of at least three digits.
std::string Scientific(Decimal d, int decimals, char letter) {
    RoundDigits(d, decimals + 1);
    std::string out = Sign(d) + DigitAt(d, 0);
    if (decimals > 0) out += '.';
    for (int k = 1; k <= decimals; ++k) out += DigitAt(d, k);
    return out + Exponent(d.digits.empty() ? 0 : d.scale - 1, 3, letter);
}

// G: the shorter of fixed and exponent notation, no trailing zeros. `maxDigits` is both the
// number of significant digits kept and the point where exponent notation starts.
std::string General(Decimal d, int maxDigits, char letter) {
    RoundDigits(d, maxDigits);
    if (d.digits.empty()) return "0";
    std::string out = Sign(d);
    int n = static_cast<int>(d.digits.size());
    if (d.scale > maxDigits || d.scale < -3) {
        out += d.digits[0];
        if (n > 1) out.append(1, '.').append(d.digits, 1);
        return out + Exponent(d.scale - 1, 2, letter);
    }
    if (d.scale <= 0) return out.append("0.").append(-d.scale, '0').append(d.digits);
    out += IntegerPart(d);
    if (n > d.scale) out.append(1, '.').append(d.digits, d.scale);
    return out;
}

struct StandardFormat {
    char letter;
    int precision;  // -1 when not given
};

// A standard specifier is one letter and an optional precision; anything else is a custom pattern.
std::optional<StandardFormat> ParseStandard(std::string_view specifier) {
    if (specifier.empty() || !std::isalpha(static_cast<unsigned char>(specifier[0])))
        return std::nullopt;
    for (char c : specifier.substr(1))
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    StandardFormat s{specifier[0], -1};
    if (specifier.size() > 1) {
        if (specifier.size() > 3)
            s.precision = MAX_PRECISION + 1;
        else
            std::from_chars(specifier.data() + 1, specifier.data() + specifier.size(), s.precision);
    }
    return s;
}

// Custom pattern: '0' a digit always shown, '#' a digit shown when significant, '.' the point,
// ',' between integer placeholders groups thousands, '%' multiplies by 100; quoted text and
// "\x" are literals, as is any other character. The integer digits are placed at the first
// placeholder and the fraction at the point.
std::string Custom(Decimal d, std::string_view specifier) {
    struct Token {
        enum { Literal, IntDigit, Point, FracDigit } type;
        std::string text;
    };
    std::vector<Token> tokens;
    int minInteger = 0, maxFraction = 0, minFraction = 0;
    bool grouped = false, seenPoint = false, seenIntDigit = false;
    for (size_t i = 0; i < specifier.size(); ++i) {
        char c = specifier[i];
        if (c == '0' || c == '#') {
            if (seenPoint) {
                ++maxFraction;
                if (c == '0') minFraction = maxFraction;
                tokens.push_back({Token::FracDigit, {}});
            } else {
                if (c == '0' || minInteger > 0) ++minInteger;
                seenIntDigit = true;
                tokens.push_back({Token::IntDigit, {}});
            }
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
            tokens.push_back({Token::Point, {}});
        } else if (c == ',' && !seenPoint) {
            if (seenIntDigit) grouped = true;
        } else if (c == '%') {
            d.scale += d.digits.empty() ? 0 : 2;
            tokens.push_back({Token::Literal, "%"});
        } else if (c == '\'' || c == '"') {
            size_t end = specifier.find(c, i + 1);
            if (end == std::string_view::npos) end = specifier.size();
            tokens.push_back({Token::Literal, std::string(specifier.substr(i + 1, end - i - 1))});
            i = end;
        } else if (c == '\\' && i + 1 < specifier.size()) {
            tokens.push_back({Token::Literal, std::string(1, specifier[++i])});
        } else {
            tokens.push_back({Token::Literal, std::string(1, c)});
        }
    }
    RoundDigits(d, d.scale + maxFraction);
    std::string integer = IntegerPart(d);
    if (static_cast<int>(integer.size()) < minInteger)
        integer.insert(0, minInteger - integer.size(), '0');
    if (grouped) Group(integer);
    std::string fraction;
    for (int k = 0; k < maxFraction; ++k) fraction += DigitAt(d, d.scale + k);
    while (static_cast<int>(fraction.size()) > minFraction && fraction.back() == '0')
        fraction.pop_back();

    std::string out = Sign(d);
    bool integerPlaced = false;
    for (const Token& t : tokens) {
        if (t.type == Token::Literal) {
            out += t.text;
        } else if (t.type == Token::IntDigit || t.type == Token::Point) {
            if (!integerPlaced) out += integer;
            integerPlaced = true;
            if (t.type == Token::Point && !fraction.empty()) out.append(1, '.').append(fraction);
        }
    }
    return out;
}

std::optional<std::string> FormatDecimal(const Decimal& d, const StandardFormat& s,
                                         int generalDigits) {
    int p = s.precision;
    switch (s.letter) {
        case 'F': case 'f': return Fixed(d, p < 0 ? 2 : p, false);
        case 'N': case 'n': return Fixed(d, p < 0 ? 2 : p, true);
        case 'E': case 'e': return Scientific(d, p < 0 ? 6 : p, s.letter);
        case 'P': case 'p': {
            Decimal percent = d;
            if (!percent.digits.empty()) percent.scale += 2;
            return Fixed(percent, p < 0 ? 2 : p, true) + " %";
        }
        case 'G': case 'g':
            return General(d, p > 0 ? p : generalDigits, s.letter == 'g' ? 'e' : 'E');
        default: return std::nullopt;
    }
}

// Integers: D, X and the general form exactly; the other specifiers through the decimal ones.
std::optional<std::string> FormatInteger(const FormatArg& arg, std::string_view specifier) {
    bool isSigned = arg.kind() == FormatArg::Kind::Signed;
    bool negative = isSigned && arg.signedValue() < 0;
    uint64_t bitsValue = isSigned ? static_cast<uint64_t>(arg.signedValue()) : arg.unsignedValue();
    uint64_t magnitude = negative ? 0 - bitsValue : bitsValue;
    Decimal d = FromInteger(negative, magnitude);
    std::optional<StandardFormat> s = ParseStandard(specifier);
    if (!s) return specifier.empty() ? Sign(d) + std::to_string(magnitude) : Custom(d, specifier);
    if (s->precision > MAX_PRECISION) return std::nullopt;
    switch (s->letter) {
        case 'G': case 'g': case 'R': case 'r':
            if (s->precision > 0) return General(d, s->precision, s->letter == 'g' ? 'e' : 'E');
            return Sign(d) + std::to_string(magnitude);
        case 'D': case 'd': {
            std::string digits = std::to_string(magnitude);
            if (static_cast<int>(digits.size()) < s->precision)
                digits.insert(0, s->precision - digits.size(), '0');
            return Sign(d) + digits;
        }
        case 'X': case 'x': {
            if (arg.bits() < 64) bitsValue &= (uint64_t{1} << arg.bits()) - 1;
            char buf[32];
            std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, bitsValue, 16);
            std::string hex(buf, r.ptr);
            if (s->letter == 'X')
                for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (static_cast<int>(hex.size()) < s->precision)
                hex.insert(0, s->precision - hex.size(), '0');
            return hex;
        }
        default: return FormatDecimal(d, *s, 0);
    }
}

std::optional<std::string> FormatValue(const FormatArg& arg, std::string_view specifier) {
    using Kind = FormatArg::Kind;
    switch (arg.kind()) {
        case Kind::Text:
        case Kind::Char: return arg.text();
        case Kind::Bool: return std::string(arg.boolean() ? "True" : "False");
        case Kind::Signed:
        case Kind::Unsigned:
            return FormatInteger(arg, specifier);
        case Kind::Float:
        case Kind::Double: break;
    }
    bool isFloat = arg.kind() == Kind::Float;
    double v = arg.floating();
    std::optional<StandardFormat> s = ParseStandard(specifier);
    if (s && s->precision > MAX_PRECISION) return std::nullopt;
    if (s && (s->letter == 'D' || s->letter == 'd' || s->letter == 'X' || s->letter == 'x'))
        return std::nullopt;  // integer-only specifiers
    if (std::isnan(v)) return std::string("NaN");
    if (std::isinf(v)) return std::string(v < 0 ? "-Infinity" : "Infinity");
    int generalDigits = isFloat ? FLOAT_GENERAL_DIGITS : DOUBLE_GENERAL_DIGITS;
    if (specifier.empty() ||
        (s && (s->letter == 'R' || s->letter == 'r' ||
               ((s->letter == 'G' || s->letter == 'g') && s->precision <= 0)))) {
        Decimal d = Shortest(v, isFloat);
        int digits = std::max(static_cast<int>(d.digits.size()), generalDigits);
        return General(d, digits, s && s->letter == 'g' ? 'e' : 'E');
    }
    if (!s) return Custom(Exact(v), specifier);
    return FormatDecimal(Exact(v), *s, generalDigits);
}

bool ReadNumber(std::string_view format, size_t& i, int limit, int& value) {
    size_t start = i;
    value = 0;
    while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) {
        value = value * 10 + (format[i] - '0');
        if (value > limit) return false;
        ++i;
    }
    return i > start;
}

void SkipBlanks(std::string_view format, size_t& i) {
    while (i < format.size() && format[i] == ' ') ++i;
}

// The formatted text, or nullopt with `why` set.
std::optional<std::string> Compose(std::string_view format, std::span<const FormatArg> args,
                                   std::string& why) {
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            why = "unmatched '}'";
            return std::nullopt;
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        ++i;
        int index = 0;
        if (!ReadNumber(format, i, MAX_INDEX, index)) {
            why = "a format item needs an argument index";
            return std::nullopt;
        }
        SkipBlanks(format, i);
        int width = 0;
        bool left = false;
        if (i < format.size() && format[i] == ',') {
            ++i;
            SkipBlanks(format, i);
            if (i < format.size() && format[i] == '-') {
                left = true;
                ++i;
            }
            if (!ReadNumber(format, i, MAX_ALIGNMENT, width)) {
                why = "bad alignment";
                return std::nullopt;
            }
            SkipBlanks(format, i);
        }
        std::string_view specifier;
        if (i < format.size() && format[i] == ':') {
            size_t end = format.find_first_of("{}", i + 1);
            if (end == std::string_view::npos || format[end] == '{') {
                why = "unterminated format item";
                return std::nullopt;
            }
            specifier = format.substr(i + 1, end - i - 1);
            i = end;
        }
        if (i >= format.size() || format[i] != '}') {
            why = "unterminated format item";
            return std::nullopt;
        }
        ++i;
        if (index >= static_cast<int>(args.size())) {
            why = "argument index " + std::to_string(index) + " but " +
                  std::to_string(args.size()) + " argument(s)";
            return std::nullopt;
        }
        std::optional<std::string> text = FormatValue(args[index], specifier);
        if (!text) {
            why = "unsupported specifier '" + std::string(specifier) + "'";
            return std::nullopt;
        }
        int pad = width - static_cast<int>(text->size());
        if (pad > 0 && !left) out.append(pad, ' ');
        out += *text;
        if (pad > 0 && left) out.append(pad, ' ');
    }
    return out;
}

}  // namespace

std::optional<std::string> TryFormatComposite(std::string_view format,
                                              std::span<const FormatArg> args) {
    std::string why;
    std::optional<std::string> text = Compose(format, args, why);
    if (!text)
        engine::Log::Error("FormatComposite: " + why + " in \"" + std::string(format) + "\"");
    return text;
}

std::string FormatComposite(std::string_view format, std::span<const FormatArg> args) {
    return TryFormatComposite(format, args).value_or("");
}

std::string ToText(const FormatArg& value) { return FormatValue(value, {}).value_or(""); }

}  // namespace keel::shell
