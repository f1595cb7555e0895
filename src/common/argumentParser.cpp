/*
 * Parses a command line against a table of flags and value options, and writes the usage and help
 * texts from the same table. The options must be added before parse(), which starts from the
 * defaults, applies the arguments from left to right and yields either a result or an exit with a
 * status and text. It prints nothing and does not end the program itself; that is left to the
 * caller. There are no positional arguments, so words that belong to no option are collected and
 * reported together at the end.
 */
#include "common/argumentParser.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <sstream>

namespace {

// Help and usage are wrapped to this width, like a terminal of 80 columns less a margin.
constexpr std::size_t kWidth = 78;
// Help texts start after this many characters, on the option's own line when it is short enough.
constexpr std::size_t kHelpColumn = 24;

// Splits at any run of white space, so line breaks and double blanks in a text do not survive the
// wrapping.
std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Fills lines of at most `width` characters; every line starts with `indent`.
std::string wrap(const std::vector<std::string>& words, std::size_t width, const std::string& first,
                 const std::string& indent) {
    std::string out = first;
    // Only what follows the last line break of `first` takes up room on the current line: a head
    // ending in a break and 24 blanks counts as 24.
    const auto last_break = first.rfind('\n');
    std::size_t line_len =
        last_break == std::string::npos ? first.size() : first.size() - last_break - 1;
    bool line_empty = true;
    for (const auto& w : words) {
        // The 1 is the blank before the word: at width 78 and length 70, a word of 7 still fits
        // and one of 8 moves down. A word too long for any line is not split, and an empty line
        // takes it whatever its length.
        if (!line_empty && line_len + 1 + w.size() > width) {
            out += "\n" + indent;
            line_len = indent.size();
            line_empty = true;
        }
        if (!line_empty) {
            out += ' ';
            ++line_len;
        }
        out += w;
        line_len += w.size();
        line_empty = false;
    }
    return out;
}

// Tells "-5" and "-.5" from options, so that they can be given as values. A lone "-" and "-x" do
// not count as numbers.
bool looks_like_negative_number(const std::string& s) {
    return s.size() > 1 && s[0] == '-' &&
           (std::isdigit(static_cast<unsigned char>(s[1])) || s[1] == '.');
}

std::string upper(std::string s) {
    // Passed as unsigned char because toupper is undefined for other negative values than EOF.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

}  // namespace

bool ParseResult::flag(const std::string& dest) const {
    const auto it = flags_.find(dest);
    return it != flags_.end() && it->second;
}

std::optional<std::string> ParseResult::value(const std::string& dest) const {
    // Empty when the option was not given and has no default; an option given an empty text
    // returns that text instead.
    const auto it = values_.find(dest);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string ArgumentParser::Option::metavar() const {
    return upper(dest);
}

std::string ArgumentParser::Option::display_name() const {
    if (short_name.empty()) return long_name;
    if (long_name.empty()) return short_name;
    return short_name + "/" + long_name;
}

// The form shown in the help, with the value's name after both spellings: "-a NAME, --abc NAME"
// for a dest of "name".
std::string ArgumentParser::Option::invocation() const {
    const std::string arg = takes_value ? " " + metavar() : "";
    std::string out;
    if (!short_name.empty()) out = short_name + arg;
    if (!long_name.empty()) out += (out.empty() ? "" : ", ") + long_name + arg;
    return out;
}

ArgumentParser::ArgumentParser(std::string prog, std::string description)
    : prog_(std::move(prog)), description_(std::move(description)) {
    // Added first, so it leads the usage and the help. parse() recognises it by its dest, "help",
    // which no other option should use.
    add_flag("-h", "--help", "help", "show this help message and exit");
}

void ArgumentParser::add_flag(const std::string& short_name, const std::string& long_name,
                              const std::string& dest, const std::string& help) {
    options_.push_back({short_name, long_name, dest, help, false, std::nullopt, nullptr});
}

void ArgumentParser::add_value(const std::string& short_name, const std::string& long_name,
                               const std::string& dest, const std::string& help,
                               std::optional<std::string> default_text, Validator validator) {
    options_.push_back(
        {short_name, long_name, dest, help, true, std::move(default_text), std::move(validator)});
}

const ArgumentParser::Option* ArgumentParser::find_short(char c) const {
    for (const auto& o : options_)
        if (o.short_name.size() == 2 && o.short_name[1] == c) return &o;
    return nullptr;
}

// Accepts an unambiguous beginning of a long name. Null with an empty `error` means unknown; null
// with a text means that several names match.
const ArgumentParser::Option* ArgumentParser::find_long(const std::string& name,
                                                        std::string& error) const {
    std::vector<const Option*> matches;
    for (const auto& o : options_) {
        // An exact name wins at once: with "--out" and "--output" in the table, "--out" is not
        // ambiguous.
        if (o.long_name == name) return &o;
        if (!o.long_name.empty() && o.long_name.rfind(name, 0) == 0) matches.push_back(&o);
    }
    if (matches.size() == 1) return matches.front();
    if (matches.size() > 1) {
        error = "ambiguous option: " + name + " could match ";
        for (std::size_t i = 0; i < matches.size(); ++i)
            error += (i ? ", " : "") + matches[i]->long_name;
    }
    return nullptr;
}

ParseExit ArgumentParser::error_exit(const std::string& message) const {
    // Status 2 marks a usage error. The second field carries the help text and the third the error
    // text, so one of them is empty in each exit.
    return {2, "", format_usage() + prog_ + ": error: " + message + "\n"};
}

ArgumentParser::Outcome ArgumentParser::parse(const std::vector<std::string>& args) const {
    ParseResult result;
    for (const auto& o : options_) {
        // Defaults are stored without passing the validator, so they must be valid as written. An
        // option without a default stays absent until it is given.
        if (o.takes_value && o.default_text) result.set_value(o.dest, *o.default_text);
        if (!o.takes_value) result.set_flag(o.dest, false);
    }
    std::vector<std::string> unrecognized;

    // Applies one occurrence; `inline_value` is the text glued to the option, if any.
    // Returns an error message, or an empty text.
    std::size_t i = 0;
    auto take = [&](const Option& o, std::optional<std::string> inline_value) -> std::string {
        if (!o.takes_value) {
            if (inline_value)
                return "argument " + o.display_name() + ": ignored explicit argument '" +
                       *inline_value + "'";
            result.set_flag(o.dest, true);
            return {};
        }
        std::string text;
        if (inline_value) {
            // The next argument serves as the value if it is empty, does not start with a dash, or
            // looks like a negative number. After a value option "-5" is taken, while "-x" and "-"
            // give "expected one argument".
            text = *inline_value;
        } else if (i + 1 < args.size() && (args[i + 1].empty() || args[i + 1][0] != '-' ||
                                           looks_like_negative_number(args[i + 1]))) {
            // Moves the main loop's index too, so that the value is not read again as an argument.
            text = args[++i];
        } else {
            return "argument " + o.display_name() + ": expected one argument";
        }
        if (o.validator) {
            // A validator returns the problem as text, or nothing when it accepts the value.
            if (auto problem = o.validator(text))
                return "argument " + o.display_name() + ": " + *problem;
        }
        result.set_value(o.dest, text);
        return {};
    };

    bool options_ended = false;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string error;
        // Plain words, empty texts, a lone "-" and negative numbers that no option took end up
        // here, as does everything after "--".
        if (options_ended || a.size() < 2 || a[0] != '-' || looks_like_negative_number(a)) {
            unrecognized.push_back(a);
            continue;
        }
        if (a == "--") {
            options_ended = true;
            continue;
        }
        if (a.rfind("--", 0) == 0) {
            // Splits at the first "=" only: "--abc=x=y" gives the value "x=y", and "--abc=" gives
            // an empty value, not a missing one.
            const auto eq = a.find('=');
            const std::string name = a.substr(0, eq);
            const Option* o = find_long(name, error);
            if (!error.empty()) return {std::nullopt, error_exit(error)};
            if (!o) {
                unrecognized.push_back(a);
                continue;
            }
            // Help ends the parsing at once, so arguments after it are not checked and
            // unrecognized ones before it are not reported.
            if (o->dest == "help") return {std::nullopt, ParseExit{0, format_help(), ""}};
            error =
                take(*o, eq == std::string::npos ? std::nullopt
                                                 : std::optional<std::string>(a.substr(eq + 1)));
        } else {
            // A cluster of short options: flags until one takes the rest as its value.
            const Option* previous = nullptr;
            // With a flag -a and a value option -b, "-ab5" sets the flag and gives -b the text
            // "5"; in "-ab" the value comes from the next argument.
            for (std::size_t k = 1; k < a.size() && error.empty(); ++k) {
                const Option* o = find_short(a[k]);
                if (!o && previous) {
                    // "-vx" or "-v=1": the rest cannot belong to a flag.
                    const std::string rest = a.substr(a[k] == '=' ? k + 1 : k);
                    error = "argument " + previous->display_name() +
                            ": ignored explicit argument '" + rest + "'";
                    break;
                }
                if (!o) {
                    // Only an unknown first letter gets here, so nothing of the cluster has been
                    // applied and it is reported whole.
                    unrecognized.push_back(a);
                    break;
                }
                previous = o;
                if (o->dest == "help") return {std::nullopt, ParseExit{0, format_help(), ""}};
                if (o->takes_value) {
                    error = take(*o, k + 1 < a.size() ? std::optional<std::string>(a.substr(k + 1))
                                                      : std::nullopt);
                    break;
                }
                error = take(*o, std::nullopt);
            }
        }
        if (!error.empty()) return {std::nullopt, error_exit(error)};
    }
    // Reported after the loop, so a faulty option anywhere on the line is named before these
    // leftovers.
    if (!unrecognized.empty()) {
        std::string list;
        for (const auto& u : unrecognized) list += (list.empty() ? "" : " ") + u;
        return {std::nullopt, error_exit("unrecognized arguments: " + list)};
    }
    return {result, std::nullopt};
}

std::string ArgumentParser::format_usage() const {
    std::vector<std::string> parts;
    for (const auto& o : options_) {
        // The usage shows one spelling of each option, the short one where there is one.
        const std::string name = o.short_name.empty() ? o.long_name : o.short_name;
        parts.push_back("[" + name + (o.takes_value ? " " + o.metavar() : "") + "]");
    }
    const std::string first = "usage: " + prog_ + " ";
    // Bracketed groups must not be split across lines: glue their inner blank.
    std::vector<std::string> words;
    for (auto p : parts) {
        std::replace(p.begin(), p.end(), ' ', '\x01');
        words.push_back(p);
    }
    // Continuation lines are indented to stand under the first bracket: for a program named "abc"
    // that is 11 characters, the length of "usage: abc ".
    std::string text = wrap(words, kWidth, first, std::string(first.size(), ' '));
    std::replace(text.begin(), text.end(), '\x01', ' ');
    return text + "\n";
}

std::string ArgumentParser::format_help() const {
    std::string out = format_usage() + "\n";
    out += wrap(words_of(description_), kWidth, "", "") + "\n\noptions:\n";
    const std::string help_indent(kHelpColumn, ' ');
    for (const auto& o : options_) {
        std::string head = "  " + o.invocation();
        // Keeps at least two blanks between option and help. "  -h, --help" has 12 characters and
        // gets 12 blanks; a head of more than 22 puts its help on the next line.
        if (head.size() + 2 <= kHelpColumn) {
            head += std::string(kHelpColumn - head.size(), ' ');
        } else {
            head += "\n" + help_indent;
        }
        out += wrap(words_of(o.help), kWidth, head, help_indent) + "\n";
    }
    return out;
}

// Accepts one optional sign and decimal digits, with white space around them but not between: "
// +12 " gives 12, while "1 2" and "1.5" give nothing.
std::optional<int> ArgumentParser::parse_whole_number(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    bool negative = false;
    if (b < e && (text[b] == '+' || text[b] == '-')) negative = text[b++] == '-';
    // Nothing is left after trimming and the sign: an empty text, blanks only, or a sign alone.
    if (b == e) return std::nullopt;
    long long v = 0;
    for (std::size_t k = b; k < e; ++k) {
        if (!std::isdigit(static_cast<unsigned char>(text[k]))) return std::nullopt;
        v = v * 10 + (text[k] - '0');
        // Tested after every digit, so the long long cannot overflow however long the text is. The
        // limit applies before the sign, so the range runs from -2147483647 to 2147483647.
        if (v > INT_MAX) return std::nullopt;
    }
    return static_cast<int>(negative ? -v : v);
}

ArgumentParser::Validator ArgumentParser::whole_number(int minimum) {
    // The minimum is captured by value, since the validator is kept in the option table after this
    // call. With a minimum of 1, "0" gives "must be at least 1: '0'" and "x" gives "invalid int
    // value: 'x'".
    return [minimum](const std::string& text) -> std::optional<std::string> {
        const auto v = parse_whole_number(text);
        if (!v) return "invalid int value: '" + text + "'";
        if (*v < minimum) return "must be at least " + std::to_string(minimum) + ": '" + text + "'";
        return std::nullopt;
    };
}
