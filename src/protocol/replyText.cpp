/*
 * Checks, converts and splits raw reply bytes, with no state kept between calls. The UTF-8 check
 * walks the text character by character, taking the length from the lead byte and a narrower range
 * for the second byte from the local helpers. Number parsing settles the grammar first and
 * converts only text that passed it. The split pieces are views into the caller's text, which must
 * outlive them.
 */
#include "protocol/replyText.h"

#include "common/numberFormat.h"

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the character announced by a lead byte, 0 for a byte that cannot lead.
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    // Continuation bytes, 0xC0 and 0xC1 (overlong forms only) and 0xF5 upwards (beyond U+10FFFF)
    // end up here.
    return 0;
}

// Allowed range of the byte after the lead byte; it excludes overlong forms, surrogates
// and code points above U+10FFFF. Later continuation bytes are always 0x80..0xBF.
bool second_byte_ok(unsigned char lead, unsigned char b) {
    switch (lead) {
        case 0xE0:
            return b >= 0xA0 && b <= 0xBF;
        case 0xED:
            return b >= 0x80 && b <= 0x9F;
        case 0xF0:
            return b >= 0x90 && b <= 0xBF;
        case 0xF4:
            return b >= 0x80 && b <= 0x8F;
        default:
            return b >= 0x80 && b <= 0xBF;
    }
}

}  // namespace

ReplyText::Utf8 ReplyText::check_utf8(std::string_view bytes, std::size_t* complete) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    // Captures i by reference, so `complete` receives the start of the character that stopped the
    // walk, or the full length when none did.
    auto outcome = [&](Utf8 u) {
        if (complete) *complete = i;
        return u;
    };
    while (i < n) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t len = sequence_length(lead);
        if (len == 0) return outcome(Utf8::invalid);
        for (std::size_t k = 1; k < len; ++k) {
            // Bytes already present are checked before the text runs out: E2 82 is incomplete, but
            // E0 80 is invalid without waiting for a third byte.
            if (i + k >= n) return outcome(Utf8::incomplete);
            const auto b = static_cast<unsigned char>(bytes[i + k]);
            const bool ok = k == 1 ? second_byte_ok(lead, b) : (b >= 0x80 && b <= 0xBF);
            if (!ok) return outcome(Utf8::invalid);
        }
        i += len;
    }
    return outcome(Utf8::valid);
}

bool ReplyText::parse_number(std::string_view text, double& out) {
    std::size_t b = 0, e = text.size();
    while (b < e && is_blank(text[b])) ++b;
    while (e > b && is_blank(text[e - 1])) --e;
    // Check the grammar here; the conversion itself is the shared decimal reader's.
    std::size_t i = b;
    if (i < e && (text[i] == '+' || text[i] == '-')) ++i;
    // Counted on both sides of the point together, so ".5" and "5." pass while "." and "+" fail.
    std::size_t digits = 0;
    while (i < e && is_digit(text[i])) ++i, ++digits;
    if (i < e && text[i] == '.') {
        ++i;
        while (i < e && is_digit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < e && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < e && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < e && is_digit(text[i])) ++i, ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    // Anything left over, as in "12x" or "1 2", rejects the whole text; `out` is still untouched
    // here.
    if (i != e) return false;
    return NumberFormat::parse_double(std::string(text.substr(b, e - b)), out);
}

std::vector<std::string_view> ReplyText::split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = text.find(separator, begin);
        if (end == std::string_view::npos) {
            // The rest may be empty: "a;" gives "a" and "", and empty text gives one empty piece,
            // so callers can index the first piece unchecked.
            pieces.push_back(text.substr(begin));
            return pieces;
        }
        pieces.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
}
