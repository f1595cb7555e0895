#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Reading the device's reply text. The device talks plain ASCII, but the bytes come off a
// wire, so nothing here trusts them: malformed UTF-8 and malformed numbers are reported,
// never passed on.
class ReplyText {
  public:
    // How much of `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing
    // above U+10FFFF).
    enum class Utf8 {
        valid,       // the whole text
        incomplete,  // valid up to a multi-byte character that is still arriving
        invalid,     // a byte sequence that no later byte can repair
    };
    // `complete`, when given, receives the length of the leading run of whole valid
    // characters, so that a growing text need only be checked from there on.
    static Utf8 check_utf8(std::string_view bytes, std::size_t* complete = nullptr);

    // A number of the reply: blanks (CR included), optional sign, digits with an optional
    // fraction (".5" and "5." are numbers), optional exponent, blanks. "nan" and "inf" are
    // not numbers here: the converter never produces them, so such a text means a garbled
    // line, and letting it through would poison the sweep with non-finite values.
    static bool parse_number(std::string_view text, double& out);

    // Splits at every `separator`; n separators give n + 1 pieces, empty ones included.
    static std::vector<std::string_view> split(std::string_view text, char separator);
};
