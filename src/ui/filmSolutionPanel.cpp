#include "ui/filmSolutionPanel.h"

#include "common/numberFormat.h"

#include <QLabel>
#include <QTextDocument>

#include <cmath>
#include <cstdio>

namespace {

std::string fixed(double value, int decimals) {
    if (!std::isfinite(value)) return FilmSolutionPanel::unknown;
    return NumberFormat::fixed(value, decimals);
}

// Moduli span decades (a hydrogel's kPa to a glassy film's GPa): three significant digits.
std::string significant(double value) {
    if (!std::isfinite(value)) return FilmSolutionPanel::unknown;
    char text[32];
    std::snprintf(text, sizeof text, "%#.3g", value);
    return text;
}

// An uncertainty in two significant digits (a whole number from 10 on, powers of ten from
// 1e5 on), so that the tiny 1σ of a quiet run reads "0.0021" instead of rounding to zero in
// the value's decimals.
std::string uncertainty(double value) {
    if (!std::isfinite(value)) return FilmSolutionPanel::unknown;
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "%.2g" : value < 1e5 ? "%.0f" : "%.2e", value);
    return text;
}

std::string row(const std::string& name, const std::string& value, const std::string& sigma,
                const std::string& unit) {
    return "<tr><td><font color=#0000ff>&nbsp;" + name + "</font></td><td align=right>&nbsp;" +
           value + "</td><td align=right>" +
           (sigma.empty() || sigma == FilmSolutionPanel::unknown ? "" : "&nbsp;± " + sigma) +
           "</td><td><font color=#808080>&nbsp;" + unit + "</font></td></tr>";
}

}  // namespace

std::string FilmSolutionPanel::caption(const FilmAnalysis& analysis) {
    return std::string("Viscoelastic film (") + analysis.model_name() + ", " +
           analysis.solution.name() + ")";
}

std::string FilmSolutionPanel::text(const CombinedReading& reading, const FilmAnalysis& analysis) {
    std::string t = "<font color=#0000ff>&nbsp;" + caption(analysis) + "</font>";
    const bool solved = reading.film && reading.film_status == "solved";
    if (!solved) {
        const std::string status = reading.film_status.empty() ? "not solved" : reading.film_status;
        return t + "<br><font color=#c00000>&nbsp;" + status + "</font>";
    }
    const FilmFigures& f = *reading.film;
    // The thickness and the mass per area share dρ's relative uncertainty: the density is
    // the user's, not measured.
    const double relative = f.areal_mass_sigma_um_g_per_cm3 / f.areal_mass_um_g_per_cm3;
    t += "<table cellspacing=0 cellpadding=1>";
    t += row("d&rho;", fixed(f.areal_mass_ng_per_cm2, 1),
             uncertainty(relative * f.areal_mass_ng_per_cm2), "ng/cm²");
    t += row("Thickness", fixed(f.thickness_nm, 2), uncertainty(relative * f.thickness_nm), "nm");
    t += row("|G*<sub>3</sub>|&rho;", significant(f.modulus_density_pa_g_per_cm3),
             uncertainty(f.modulus_density_sigma_pa_g_per_cm3), "Pa·g/cm³");
    t += row("G′<sub>3</sub>", significant(f.storage_modulus_pa), "", "Pa");
    t += row("G″<sub>3</sub>", significant(f.loss_modulus_pa), "", "Pa");
    t += row("&phi;", fixed(f.phase_deg, 2), uncertainty(f.phase_sigma_deg), "°");
    return t + "</table>";
}

void FilmSolutionPanel::show(QLabel* label, const std::optional<CombinedReading>& reading,
                             const std::optional<FilmAnalysis>& analysis) {
    if (!reading || !analysis) {
        label->hide();
        return;
    }
    const QString html = QString::fromStdString(text(*reading, *analysis));
    if (label->text() == html && label->isVisible()) return;
    label->setText(html);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for every row at any window height, as the overtone table has.
    QTextDocument document;
    document.setDefaultFont(label->font());
    document.setHtml(html);
    const int height = int(std::ceil(document.size().height())) + 4;
    if (label->minimumHeight() != height) label->setMinimumHeight(height);
    label->show();
}
