#include "ui/overtoneInformation.h"

#include "common/numberFormat.h"
#include "core/combinedColumns.h"

#include <cmath>

namespace {

// Every row of a column with the column's decimals, so that the numbers line up; a shift
// that rounds to zero has no sign.
std::string fixed(double value, int decimals) {
    if (!std::isfinite(value)) return OvertoneInformation::unknown;
    return NumberFormat::fixed(NumberFormat::round_to_unsigned_zero(value, decimals), decimals);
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
    // The log's columns that the table shows, in the log's order.
    std::vector<const HarmonicColumn*> shown;
    for (const HarmonicColumn& c : CombinedColumns::per_harmonic())
        if (c.heading) shown.push_back(&c);

    // Units in a row of their own, and the columns apart by their leading blank alone (no
    // padding): the table of five harmonics of a loaded crystal keeps to the narrow window.
    // A last blank column keeps the numbers off the label's border.
    const std::string edge = "<td>&nbsp;</td>";
    std::string headings = head("n");
    std::string units = unit("");
    for (const HarmonicColumn* c : shown) {
        headings += head(c->heading);
        units += unit(c->shown_unit);
    }
    std::string t = "<table cellspacing=0 cellpadding=0 width=100%><tr>" + headings + edge +
                    "</tr><tr>" + units + edge + "</tr>";
    for (int n : harmonics) {
        const OvertoneRowValues* row = nullptr;
        if (values)
            for (const OvertoneRowValues& v : *values)
                if (v.harmonic == n) row = &v;
        t += "<tr>" + cell(std::to_string(n));
        // A harmonic without values in the latest row (before the first row, or its sweep
        // failed in this cycle) shows dashes.
        for (const HarmonicColumn* c : shown)
            t += cell(row ? fixed(c->value(*row) * c->shown_scale, c->shown_decimals) : unknown);
        t += edge + "</tr>";
    }
    t += "</table>";

    return t;
}

std::string OvertoneInformation::reference_text(bool set_by_user) {
    return set_by_user ? "<font color=#0000ff > Reference </font>set by the user, all overtones"
                       : "<font color=#0000ff > Reference </font>first row of the run";
}
