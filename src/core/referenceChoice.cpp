/*
 * Reads the choice of a reference row from its text form and words a choice for people; the two
 * forms differ, so parse() does not take back what text() returns. Every time passes through
 * seconds(), and a mean's interval is split by parse_time_span(), which also stands alone for
 * other spans.
 */
#include "core/referenceChoice.h"

#include "common/numberFormat.h"

#include <cmath>

namespace {

std::optional<double> seconds(const std::string& text) {
    double v = 0.0;
    // NaN would pass the v < 0.0 test, so finiteness is checked on its own.
    if (!NumberFormat::parse_double(text, v) || !std::isfinite(v) || v < 0.0) return std::nullopt;
    return v;
}

}  // namespace

std::optional<ReferenceChoice> ReferenceChoice::parse(const std::string& text) {
    if (text == "first") return ReferenceChoice{};
    if (text.rfind("at:", 0) == 0) {
        const auto at = seconds(text.substr(3));
        if (!at) return std::nullopt;
        // The time fills both ends, though text() reads only from_s for this kind.
        return ReferenceChoice{Kind::at, *at, *at};
    }
    if (text.rfind("mean:", 0) == 0)
        if (const auto span = parse_time_span(text.substr(5)))
            return ReferenceChoice{Kind::mean, span->first, span->second};
    return std::nullopt;
}

std::optional<std::pair<double, double>> parse_time_span(const std::string& range) {
    // The dash between the two times, not one of an exponent ("1e-3").
    for (std::size_t dash = 1; dash < range.size(); ++dash) {
        // In "1e-3-2" the dash at index 2 follows an 'e' and is skipped; the one at index 4 splits
        // the text into 0.001 and 2. The first dash that passes decides: when its two sides do not
        // make a rising span, as in "5-5", no later dash is tried.
        if (range[dash] != '-' || range[dash - 1] == 'e' || range[dash - 1] == 'E') continue;
        const auto from = seconds(range.substr(0, dash));
        const auto to = seconds(range.substr(dash + 1));
        if (from && to && *from < *to) return std::pair(*from, *to);
        return std::nullopt;
    }
    return std::nullopt;
}

std::string ReferenceChoice::text() const {
    switch (kind) {
        case Kind::at:
            return "row at " + NumberFormat::round_trip(from_s) + " s";
        case Kind::mean:
            return "mean of " + NumberFormat::round_trip(from_s) + " s to " +
                   NumberFormat::round_trip(to_s) + " s";
        case Kind::first:
            break;
    }
    return "first row";
}
