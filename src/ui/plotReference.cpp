/*
 * Turns one button press into a switch between absolute and relative plot values. press() first
 * takes the newest samples, then toggles `on`, rewrites both label texts and, when switching on,
 * rebuilds the bounds of both views from the sweep grid. A rejected press returns before any field
 * changes.
 */
#include "ui/plotReference.h"

#include "common/console.h"
#include "common/numberFormat.h"
#include "ui/plotTexts.h"

#include <cmath>
#include <optional>

namespace {

std::optional<double> newest_number(const std::vector<double>& history) {
    for (double v : history)
        if (!std::isnan(v)) return v;
    return std::nullopt;
}

}  // namespace

bool PlotReference::has_newest(const std::vector<double>& history) {
    return !history.empty() && !std::isnan(history.front());
}

PlotReference::Outcome PlotReference::press(const std::vector<double>& frequencies,
                                            const std::vector<double>& dissipations,
                                            const std::vector<double>& grid) {
    if (!has_newest(frequencies)) return Outcome::unchanged;
    // Unlike for the frequency, a NaN at the front of this history is skipped, so the latest real
    // dissipation serves.
    const std::optional<double> newest_dissipation = newest_number(dissipations);
    if (!newest_dissipation) return Outcome::unchanged;
    frequency = frequencies.front();
    dissipation = *newest_dissipation;

    if (on) {
        // The bounds stay as they were; only `on` tells whether they apply.
        on = false;
        Console::overwrite(PlotTexts::reference_reset);
        frequency_text = dissipation_text = PlotTexts::reference_not_set;
        return Outcome::reset;
    }

    on = true;
    frequency_text = NumberFormat::fixed_round_trip(frequency, 2) + PlotTexts::frequency_unit;
    dissipation_text =
        NumberFormat::fixed_round_trip(dissipation * 1e6, 4) + PlotTexts::dissipation_scale;
    Console::overwrite(PlotTexts::reference_set);

    // While relative, the frequency view may show the sweep band and the dissipation view
    // up to the band's relative width, both shifted by the reference.
    const std::size_t n = grid.size();
    frequency_bounds.resize(n);
    dissipation_bounds.resize(n);
    for (std::size_t i = 0; i < n; ++i) frequency_bounds[i] = grid[i] - frequency;
    if (n > 0) {
        // A grid from 5000000 to 5010000 Hz gives a width of 0.002; with a dissipation of 0.0003
        // the bounds run from -0.0003 to 0.0017.
        const double width = (grid.back() - grid.front()) / grid.front();
        for (std::size_t i = 0; i < n; ++i) {
            // A single grid point would otherwise divide 0 by 0.
            const double fraction = n == 1 ? 0.0 : double(i) / double(n - 1);
            dissipation_bounds[i] = width * fraction - dissipation;
        }
    }
    return Outcome::set;
}
