#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What a parse produced: flags that were given and the last text of every value option
// (or its default).
class ParseResult {
  public:
    bool flag(const std::string& dest) const;
    std::optional<std::string> value(const std::string& dest) const;

    void set_flag(const std::string& dest, bool on) { flags_[dest] = on; }
    void set_value(const std::string& dest, const std::string& text) { values_[dest] = text; }

  private:
    std::map<std::string, bool> flags_;
    std::map<std::string, std::string> values_;
};

// A parse that ends the program: help (exit 0, text for standard output) or a usage
// error (exit 2, usage line and "lunaro: error: ..." for standard error).
struct ParseExit {
    int status = 0;
    std::string out;
    std::string err;
};

// A small command-line parser in the familiar GNU/argparse style: "-s 1000", "-s1000",
// "--samples 1000", "--samples=1000", combined short flags ("-vd"), unambiguous prefixes
// of long options, and an automatic -h/--help. Options are registered one call each;
// help and usage list them in registration order.
class ArgumentParser {
  public:
    // Returns an error text for an unacceptable value, nothing when it is fine.
    using Validator = std::function<std::optional<std::string>(const std::string&)>;

    ArgumentParser(std::string prog, std::string description);

    // An option without a value; short_name may be empty ("--simulate").
    void add_flag(const std::string& short_name, const std::string& long_name,
                  const std::string& dest, const std::string& help);
    // An option with one value. The metavar in help and usage is the upper-case dest.
    void add_value(const std::string& short_name, const std::string& long_name,
                   const std::string& dest, const std::string& help,
                   std::optional<std::string> default_text = std::nullopt,
                   Validator validator = nullptr);

    // Arguments without the program name. Either the result or the way the program ends.
    struct Outcome {
        std::optional<ParseResult> result;
        std::optional<ParseExit> exit;
    };
    Outcome parse(const std::vector<std::string>& args) const;

    std::string format_usage() const;
    std::string format_help() const;

    // Whole number in decimal text, surrounding blanks allowed, optional sign, at least
    // `minimum`.
    static Validator whole_number(int minimum);
    static std::optional<int> parse_whole_number(const std::string& text);

  private:
    struct Option {
        std::string short_name, long_name, dest, help;
        bool takes_value = false;
        std::optional<std::string> default_text;
        Validator validator;
        std::string metavar() const;
        std::string display_name() const;  // "-s/--samples"
        std::string invocation() const;    // "-s USER_SAMPLES, --samples USER_SAMPLES"
    };
    const Option* find_short(char c) const;
    // Exact name or unambiguous prefix; sets `error` for an ambiguous prefix.
    const Option* find_long(const std::string& name, std::string& error) const;
    ParseExit error_exit(const std::string& message) const;

    std::string prog_;
    std::string description_;
    std::vector<Option> options_;
};
