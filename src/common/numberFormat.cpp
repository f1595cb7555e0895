/*
 * Converts doubles to text and back with std::to_chars and std::from_chars, which ignore the
 * locale, so the decimal sign is a point on every system. round_trip gives the shortest text that
 * reads back as the same value, and fixed and sci18 give a set number of decimals. round_to rounds
 * by way of decimal text, and fixed_round_trip and duration build on it. The formatters hand NaN
 * and infinities to specials before any digits are made.
 */
#include "common/numberFormat.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace {

// Expects a value that is not finite; a finite one would come out as an infinity. The sign of a
// NaN is dropped.
std::string specials(double value) {
    if (std::isnan(value)) return "nan";
    return value < 0 ? "-inf" : "inf";
}

}  // namespace

std::string NumberFormat::round_trip(double value) {
    if (!std::isfinite(value)) return specials(value);
    if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";

    // Shortest round-trip digits in scientific form, e.g. "3.4567e-05" or "1e+16".
    std::array<char, 64> buf{};
    auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
    std::string sci(buf.data(), res.ptr);

    const bool negative = sci[0] == '-';
    if (negative) sci.erase(0, 1);
    const auto epos = sci.find('e');
    std::string mantissa = sci.substr(0, epos);
    // The text after the 'e' carries its sign, as in "-05" or "+16", and atoi takes both.
    const int exponent = std::atoi(sci.c_str() + epos + 1);
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;

    std::string out;
    // Exponents from -4 to 15 are written out in full, others in scientific form: 0.0001 stays
    // "0.0001", while 1e16 gives "1e+16".
    if (exponent >= -4 && exponent < 16) {
        if (exponent < 0) {
            // For 0.00012 the digits are "12" and the exponent is -4, so three zeros go in
            // between.
            out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        } else {
            const auto int_len = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= int_len) {
                // For 1500 the digits "15" are filled up to four places, giving "1500.0"; the ".0"
                // marks it as a floating-point number.
                out = digits + std::string(int_len - digits.size(), '0') + ".0";
            } else {
                out = digits.substr(0, int_len) + "." + digits.substr(int_len);
            }
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += 'e';
        out += exponent < 0 ? '-' : '+';
        const int mag = std::abs(exponent);
        // The exponent has at least two digits, as in "3.4567e-05".
        if (mag < 10) out += '0';
        out += std::to_string(mag);
    }
    return negative ? "-" + out : out;
}

// Rounds the exact binary value, so 2.675, stored slightly below that, gives 2.67 for two
// decimals. The buffer holds the up to 309 integer digits of a double and leaves room for about
// 200 decimals.
double NumberFormat::round_to(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    std::array<char, 512> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed,
                             decimals);
    double back = 0.0;
    std::from_chars(buf.data(), res.ptr, back);
    return back;
}

// Trailing zeros are lost on the way through a double: 25 with two decimals gives "25.0". A small
// negative value keeps its sign, so -0.004 gives "-0.0".
std::string NumberFormat::fixed_round_trip(double value, int decimals) {
    return round_trip(round_to(value, decimals));
}

std::string NumberFormat::duration(double seconds) {
    if (!std::isfinite(seconds)) return fixed(seconds, 0) + " s";
    // Decided after rounding: 59.96 s reads as "1.0 min", not as "60 s".
    const double tenths = round_to(seconds, 1);
    // Whole seconds are shown without a decimal: 12.04 gives "12 s" and 12.34 gives "12.3 s".
    if (std::fabs(tenths) < 60.0) return fixed(tenths, tenths == std::round(tenths) ? 0 : 1) + " s";
    return fixed_round_trip(seconds / 60.0, 1) + " min";
}

// Keeps trailing zeros, unlike fixed_round_trip: 2.5 with two decimals gives "2.50".
std::string NumberFormat::fixed(double value, int decimals) {
    if (!std::isfinite(value)) return specials(value);
    std::array<char, 400> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed,
                             decimals);
    return std::string(buf.data(), res.ptr);
}

std::string NumberFormat::sci18(double value) {
    if (!std::isfinite(value)) return specials(value);
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                             std::chars_format::scientific, 18);
    return std::string(buf.data(), res.ptr);
}

// The whole text apart from surrounding blanks must be one number, so "1.5 x" is refused. On
// false, out keeps its earlier value.
bool NumberFormat::parse_double(const std::string& text, double& out) {
    std::size_t b = 0, e = text.size();
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    };
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    if (b == e) return false;
    const char* first = text.data() + b;
    const char* last = text.data() + e;
    // from_chars takes no leading '+'; accept it like the usual decimal readers do.
    bool negate = false;
    if (*first == '+' || *first == '-') {
        negate = *first == '-';
        ++first;
        // from_chars accepts a '-' itself, so without this test "+-5" would pass as a number.
        if (first == last || *first == '+' || *first == '-') return false;
    }
    double v = 0.0;
    auto res = std::from_chars(first, last, v, std::chars_format::general);
    // from_chars leaves v unchanged when out of range, so the result is chosen here: "1e999" gives
    // infinity and "1e-999" gives zero. The sign is applied afterwards.
    if (res.ec == std::errc::result_out_of_range && res.ptr == last) {
        // Overflow reads as infinity and underflow as zero, like other decimal readers;
        // the sign of the exponent tells which of the two happened.
        std::string rest(first, last);
        const auto epos = rest.find_first_of("eE");
        const bool overflow =
            epos != std::string::npos && epos + 1 < rest.size() && rest[epos + 1] != '-';
        v = overflow ? HUGE_VAL : 0.0;
    } else if (res.ec != std::errc() || res.ptr != last) {
        return false;
    }
    out = negate ? -v : v;
    return true;
}
