#include "app/headlessChoice.h"

#include "common/numberFormat.h"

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
    if (!listed || listed->empty()) return {given, std::nullopt};
    if (!given) return {listed->back(), std::nullopt};
    double wanted = 0.0;
    if (!NumberFormat::parse_double(*given, wanted))
        return refused("unreadable resonance frequency: '" + *given + "'");
    for (const auto& text : *listed) {
        double value = 0.0;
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
