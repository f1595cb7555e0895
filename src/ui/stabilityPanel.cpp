#include "ui/stabilityPanel.h"

#include "common/numberFormat.h"
#include "ui/tableLabel.h"

#include <QLabel>
#include <QVariant>

#include <cmath>
#include <cstdio>

namespace {

// A figure in the table's narrow column: fixed decimals, and two significant digits with an
// exponent from 1000 up (a harmonic still settling after a step reads millions of Hz/h,
// which would widen the table past the window; the description keeps every digit).
std::string fixed(double value, int decimals) {
    if (!std::isfinite(value)) return StabilityPanel::unknown;
    if (std::fabs(value) >= 1000.0) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1e", value);
        return text;
    }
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

const char* colour_of(StabilityVerdict verdict) {
    switch (verdict) {
        case StabilityVerdict::stable:
            return StabilityPanel::green;
        case StabilityVerdict::unstable:
            return StabilityPanel::red;
        case StabilityVerdict::settling:
            break;
    }
    return StabilityPanel::amber;
}

}  // namespace

std::string StabilityPanel::text(const CombinedReading& reading) {
    const StabilityLimits& l = reading.stability_limits;
    std::string t =
        "<font color=#0000ff>Baseline</font> <font color=" + std::string(StabilityPanel::green) +
        ">&#9679;</font>&nbsp;stable <font color=" + StabilityPanel::amber +
        ">&#9679;</font>&nbsp;settling <font color=" + StabilityPanel::red +
        ">&#9679;</font>&nbsp;unstable<br>over " +
        NumberFormat::duration(reading.stability_window_s) + ", limits " +
        NumberFormat::round_trip(l.drift_hz_per_h) + " Hz/h, " +
        NumberFormat::round_trip(l.noise_hz) + " Hz, " +
        NumberFormat::fixed_round_trip(l.drift_d_per_h * 1e6, 4) + "e-6/h, " +
        NumberFormat::fixed_round_trip(l.noise_d * 1e6, 4) + "e-6";
    // The verdict is the colour of the dot beside n: the table keeps to the narrow window.
    t += "<table cellspacing=0 cellpadding=1 width=100%><tr>" + head("n") + head("drift") +
         head("noise") + head("D&nbsp;drift") + head("D&nbsp;noise") + "</tr><tr>" + unit("") +
         unit("Hz/h") + unit("Hz") + unit("e-6/h") + unit("e-6") + "</tr>";
    for (const HarmonicStability& s : reading.stability) {
        t += std::string("<tr><td align=right><font color=") + colour_of(s.verdict) +
             ">&#9679;</font>&nbsp;" + std::to_string(s.harmonic) + "</td>" +
             cell(fixed(s.drift_hz_per_h, 2) + StabilityPanel::error_break + "&plusmn;" +
                  fixed(s.drift_se_hz_per_h, 2)) +
             cell(fixed(s.noise_hz, 3)) + cell(fixed(s.drift_d_per_h * 1e6, 3)) +
             cell(fixed(s.noise_d * 1e6, 3)) + "</tr>";
    }
    return t + "</table>";
}

void StabilityPanel::show(QLabel* label, const std::optional<CombinedReading>& reading) {
    if (!reading || reading->stability.empty()) {
        label->hide();
        return;
    }
    const QString html = QString::fromStdString(text(*reading));
    // As wide as the window's column: a hidden label has no width of its own yet.
    const QWidget* column = label->parentWidget();
    const int width = column ? column->width() : label->width();
    // The text changes once a cycle, with the combined row; laying its rich text out for
    // the height at every tick was a good part of the tick's cost. The width the height
    // was found for is kept on the label.
    constexpr const char* laid_out_width = "stability_laid_out_width";
    if (label->text() != html || label->property(laid_out_width).toInt() != width) {
        label->setText(html);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Room for every harmonic's row at any window height, as the overtone table has.
        const int height = TableLabel::table_height(*label, width);
        if (label->minimumHeight() != height) label->setMinimumHeight(height);
        label->setProperty(laid_out_width, width);
    }
    label->show();
}
