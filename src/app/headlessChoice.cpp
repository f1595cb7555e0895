/*
 * Turns command-line texts into choices a run can start with, or into a refusal text for the
 * caller to report. Each function is stateless and judges the given text against a list or count
 * passed in. Speeds split by source: a calibration must name its crystal type, while other sources
 * match a resonance by number and have a default.
 */
#include "app/headlessChoice.h"

#include "common/argumentParser.h"
#include "common/numberFormat.h"
#include "common/overtoneTables.h"

#include <algorithm>

namespace {

std::string joined(const std::vector<std::string>& items, const std::string& separator = ", ") {
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : separator) + item;
    return text;
}

HeadlessChoice::Outcome refused(std::string why) {
    return {std::nullopt, std::move(why)};
}

HeadlessChoice::Outcome measurement_speed(const std::optional<std::string>& given,
                                          const std::optional<std::vector<std::string>>& listed) {
    // Without a list there is nothing to check against, so the given text passes through
    // unchecked, even an unreadable one.
    if (!listed || listed->empty()) return {given, std::nullopt};
    if (!given) return {listed->back(), std::nullopt};
    double wanted = 0.0;
    if (!NumberFormat::parse_double(*given, wanted))
        return refused("unreadable resonance frequency: '" + *given + "'");
    for (const auto& text : *listed) {
        double value = 0.0;
        // Equality is exact, with no nearest match, and the listed spelling is returned instead of
        // the typed one. A list entry that does not parse is skipped.
        if (NumberFormat::parse_double(text, value) && value == wanted) return {text, std::nullopt};
    }
    return refused("resonance frequency " + *given +
                   " is not in the resonance list: " + joined(*listed));
}

HeadlessChoice::Outcome crystal_type(const std::optional<std::string>& given,
                                     const std::optional<std::vector<std::string>>& listed) {
    const std::vector<std::string> types = listed.value_or(std::vector<std::string>{});
    // The crystal type names the calibration file that measurements read later, so a
    // wrong default would store a calibration under the other crystal's name.
    if (!given)
        return refused("the crystal type is required: --speed " + joined(types, " or --speed "));
    // A missing list counts as empty here, so every given type is refused.
    if (std::find(types.begin(), types.end(), *given) == types.end())
        return refused("unknown crystal type: '" + *given + "', choose " + joined(types, " or "));
    return {given, std::nullopt};
}

}  // namespace

HeadlessChoice::Outcome HeadlessChoice::port(const std::optional<std::string>& given,
                                             const std::vector<std::string>& listed) {
    if (given) return {given, std::nullopt};
    if (listed.empty()) return refused("no port found");
    return {listed.front(), std::nullopt};
}

HeadlessChoice::Outcome HeadlessChoice::speed(
    SourceType source, const std::optional<std::string>& given,
    const std::optional<std::vector<std::string>>& listed) {
    if (source == SourceType::calibration) return crystal_type(given, listed);
    return measurement_speed(given, listed);
}

HeadlessChoice::Rows HeadlessChoice::overtones(const std::string& given, std::size_t calibrated) {
    std::vector<std::string> harmonics;
    // Needed only for the refusal text, which names the harmonics that could have been chosen.
    for (std::size_t row = 0; row < calibrated; ++row)
        harmonics.push_back(std::to_string(OvertoneTables::harmonic_of_row(static_cast<int>(row))));
    Rows out;
    if (given == "all") {
        for (std::size_t row = 0; row < calibrated; ++row)
            out.rows.push_back(static_cast<int>(row));
        return out;
    }
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = given.find(',', at);
        // For "1,3" the first item has length 1 - 0 and the next search starts at 2; the last item
        // runs to the end. After a trailing comma, at equals the length, which substr still
        // accepts and answers with an empty item.
        const std::string item = given.substr(at, comma == std::string::npos ? comma : comma - at);
        const std::optional<int> n = ArgumentParser::parse_whole_number(item);
        const bool odd = n && *n > 0 && *n % 2 == 1;
        // Harmonic n sits in row (n - 1) / 2: with 3 calibrated rows, 5 gives row 2 and passes, 7
        // gives row 3 and is refused. Testing odd first keeps an empty n from being dereferenced.
        if (!odd || static_cast<std::size_t>((*n - 1) / 2) >= calibrated)
            return {{},
                    "the crystal has no overtone " + item + ": its calibrated harmonics are " +
                        joined(harmonics)};
        out.rows.push_back((*n - 1) / 2);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    // unique() drops only neighbouring duplicates, so the sort must come first: "5,1,5" gives
    // 2,0,2, then 0,2,2, then 0,2.
    std::sort(out.rows.begin(), out.rows.end());
    out.rows.erase(std::unique(out.rows.begin(), out.rows.end()), out.rows.end());
    return out;
}

std::optional<std::string> HeadlessChoice::average(int sweeps) {
    if (sweeps >= 1 && sweeps <= Constants::environment) return std::nullopt;
    return "the mean takes 1 to " + std::to_string(Constants::environment) + " sweeps, not " +
           std::to_string(sweeps) + " (--average)";
}
