#include "ui/overtoneInformation.h"

#include "common/numberFormat.h"

#include <cmath>

namespace {

// Every row of a column with the column's decimals, so that the numbers line up.
std::string fixed(double value, int decimals) {
    if (!std::isfinite(value)) return OvertoneInformation::unknown;
    return NumberFormat::fixed(value, decimals);
}

std::string cell(const std::string& text) {
    return "<td align=right>&nbsp;" + text + "</td>";
}

std::string head(const std::string& text) {
    return "<th align=right><font color=#0000ff>&nbsp;" + text + "</font></th>";
}

std::string unit(const std::string& text) {
    return "<td align=right><font color=#808080>&nbsp;" + text + "</font></td>";
}

}  // namespace

std::string OvertoneInformation::text(const std::vector<int>& harmonics,
                                      const std::vector<OvertoneRowValues>* values) {
    // Units in a row of their own: the table keeps to the narrow window. A last blank
    // column keeps the numbers off the label's border.
    const std::string edge = "<td>&nbsp;</td>";
    std::string t = "<table cellspacing=0 cellpadding=2 width=100%><tr>" + head("n") + head("F") +
                    head("D") + head("Δf/n") + head("ΔD") + head("Δm") + edge + "</tr><tr>" +
                    unit("") + unit("Hz") + unit("e-06") + unit("Hz") + unit("e-06") +
                    unit("ng/cm²") + edge + "</tr>";
    for (int n : harmonics) {
        const OvertoneRowValues* row = nullptr;
        if (values)
            for (const OvertoneRowValues& v : *values)
                if (v.harmonic == n) row = &v;
        t += "<tr>" + cell(std::to_string(n));
        if (row)
            t += cell(fixed(row->frequency_hz, 1)) + cell(fixed(row->dissipation * 1e6, 2)) +
                 cell(fixed(row->normalised_shift_hz, 2)) +
                 cell(fixed(row->dissipation_shift * 1e6, 3)) +
                 cell(fixed(row->areal_mass_ng_per_cm2, 1));
        else
            for (int i = 0; i < 5; ++i) t += cell(unknown);
        t += edge + "</tr>";
    }
    t += "</table>";

    return t;
}

std::string OvertoneInformation::reference_text(bool set_by_user) {
    return set_by_user ? "<font color=#0000ff > Reference </font>set by the user, all overtones"
                       : "<font color=#0000ff > Reference </font>first row of the run";
}
