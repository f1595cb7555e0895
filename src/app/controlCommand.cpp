/*
 * Turns one line of text into a command, or into a message saying why it is not one; nothing is
 * carried out here. The line is split into words, the first word picks the branch, and each branch
 * checks its own arguments before it fills in the fields its kind uses. Words are compared
 * exactly, so case matters. Callers must look at which alternative the result holds, as errors
 * come back as strings.
 */
#include "app/controlCommand.h"

#include "common/argumentParser.h"
#include "common/numberFormat.h"

#include <cmath>

namespace {

// Line ends do not count as blank: a carriage return left on the line would become part of its
// last word.
bool blank(char c) {
    return c == ' ' || c == '\t';
}

// Commas separate like blanks, and a run of separators yields no empty word: "overtones 3, 5,7"
// gives four words.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (blank(c) || c == ',') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// The line after its first word and the blanks that follow it.
std::string rest_after_first_word(const std::string& line) {
    std::size_t at = 0;
    while (at < line.size() && blank(line[at])) ++at;
    while (at < line.size() && !blank(line[at])) ++at;
    while (at < line.size() && blank(line[at])) ++at;
    // Taken from the line itself, not from its words, so the commas and spacing inside a marker's
    // text survive. At the end of the line this is an empty string.
    return line.substr(at);
}

std::optional<double> seconds(const std::string& text) {
    double value = 0.0;
    // Infinity and NaN are refused because a NaN would pass the FROM and TO order test, every
    // comparison with it being false.
    if (!NumberFormat::parse_double(text, value) || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Reads the optional arguments of start in either order, each at most once. A bare "start" is
// valid and leaves the overtones empty and the average unset.
std::variant<ControlCommand, std::string> start_of(const std::vector<std::string>& words) {
    ControlCommand command;
    command.kind = ControlCommand::Kind::start;
    for (std::size_t i = 1; i < words.size();) {
        if (words[i] == "overtones") {
            // The list doubles as the mark that overtones was seen, which works because an empty
            // list is refused below.
            if (!command.overtones.empty()) return std::string("overtones given twice");
            // The list has no length, so it runs to the next keyword: "overtones 3 5 average 4"
            // stops at average with 3 and 5 taken. Stopping at a second overtones lets the outer
            // loop report it as a repeat.
            for (++i; i < words.size() && words[i] != "average" && words[i] != "overtones"; ++i) {
                const auto n = ArgumentParser::parse_whole_number(words[i]);
                if (!n || *n < 1) return "not a harmonic number: " + words[i];
                command.overtones.push_back(*n);
            }
            if (command.overtones.empty()) return std::string("overtones: name at least one");
        } else if (words[i] == "average") {
            if (command.average) return std::string("average given twice");
            if (i + 1 >= words.size()) return std::string("average: give the number of sweeps");
            const auto n = ArgumentParser::parse_whole_number(words[i + 1]);
            if (!n) return "average: not a whole number: " + words[i + 1];
            command.average = *n;
            i += 2;
        } else {
            return "start: unknown argument " + words[i] + " (overtones N..., average N)";
        }
    }
    return command;
}

}  // namespace

const std::vector<std::string>& ControlCommand::usage() {
    static const std::vector<std::string> commands{
        "status",
        "mark TEXT",
        "reference set",
        "reference reset",
        "reference mean FROM TO",
        "start [overtones N...] [average N]",
        "stop",
        "subscribe rows",
        "help",
    };
    return commands;
}

std::variant<ControlCommand, std::string> ControlCommand::parse(const std::string& line) {
    const std::vector<std::string> words = words_of(line);
    if (words.empty()) return std::string("empty line: send a command, help lists them");
    const std::string& first = words.front();
    // Shared by the commands that are a single word, so that "stop now" is an error and does not
    // stop anything.
    const auto alone = [&words, &first](Kind kind) -> std::variant<ControlCommand, std::string> {
        if (words.size() > 1) return first + " takes no arguments";
        ControlCommand command;
        command.kind = kind;
        return command;
    };
    if (first == "help") return alone(Kind::help);
    if (first == "status") return alone(Kind::status);
    if (first == "stop") return alone(Kind::stop);
    if (first == "start") return start_of(words);
    if (first == "mark") {
        ControlCommand command;
        command.kind = Kind::mark;
        command.text = rest_after_first_word(line);
        if (command.text.empty()) return std::string("mark: give the marker's text");
        return command;
    }
    if (first == "subscribe") {
        if (words.size() != 2 || words[1] != "rows") return std::string("usage: subscribe rows");
        ControlCommand command;
        command.kind = Kind::subscribe_rows;
        return command;
    }
    if (first == "reference") {
        ControlCommand command;
        if (words.size() == 2 && words[1] == "set") {
            command.kind = Kind::reference_set;
            return command;
        }
        if (words.size() == 2 && words[1] == "reset") {
            command.kind = Kind::reference_reset;
            return command;
        }
        if (words.size() == 4 && words[1] == "mean") {
            const auto from = seconds(words[2]);
            const auto to = seconds(words[3]);
            if (!from || !to) return std::string("reference mean: FROM and TO are seconds");
            // Equal times pass, so a span of zero length has to be expected by whoever takes the
            // mean.
            if (*from > *to) return std::string("reference mean: FROM must not be after TO");
            command.kind = Kind::reference_mean;
            command.from_s = *from;
            command.to_s = *to;
            return command;
        }
        // Reached by a wrong word and by a wrong number of words alike, such as "reference mean
        // 10".
        return std::string("usage: reference set | reference reset | reference mean FROM TO");
    }
    return std::string("unknown command: help lists them");
}
