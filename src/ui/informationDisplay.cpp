#include "ui/informationDisplay.h"

#include "core/runView.h"
#include "ui/filmDisplay.h"
#include "ui/filmSolutionPanel.h"
#include "ui/overtoneChoice.h"
#include "ui/overtoneInformation.h"
#include "ui/plotReference.h"
#include "ui/setupInformation.h"
#include "ui/stabilityPanel.h"
#include "ui/statusDisplay.h"
#include "ui/tableLabel.h"

#include <QLabel>
#include <QTextDocumentFragment>

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

void InformationDisplay::start(const RunView& view, const SetupInformationTexts& t, int average) {
    for (auto [label, text] : {std::pair{_ui.info1a, &t.info1a},
                               {_ui.info11, &t.info11},
                               {_ui.info6, &t.info6},
                               {_ui.info2, &t.info2},
                               {_ui.info3, &t.info3},
                               {_ui.info4, &t.info4},
                               {_ui.info4a, &t.info4a},
                               {_ui.info5, &t.info5},
                               {_ui.info7, &t.info7}})
        label->setText(q(*text));
    const bool several = view.source == SourceType::serial && view.resonances.size() > 1;
    // The band, rate and count of one resonance; the table needs their room in the window.
    for (QLabel* row : {_ui.l7, _ui.l6, _ui.info6, _ui.info3, _ui.info4, _ui.info4a, _ui.info5,
                        _ui.info7, _ui.inforef2})
        row->setVisible(!several);
    _ui.lovertones->setVisible(several);
    // The viscoelastic rows come with the run's first combined row.
    _ui.lviscoelastic->hide();
    if (!several) return;
    std::vector<int> harmonics;
    for (const ResonanceView& r : view.resonances) harmonics.push_back(r.resonance.harmonic);
    _ui.info2->setText(QString("<font color=#0000ff > Overtones </font>%1 (N = %2)")
                           .arg(q(OvertoneChoice::harmonics_text(harmonics)))
                           .arg(average));
}

void InformationDisplay::show_status(const StatusView& status) {
    _ui.l6a->setText(q(status.l6a));
    _ui.l6->setText(q(status.l6));
    _ui.l7->setText(q(status.l7));
}

void InformationDisplay::show_reference(const PlotReference& reference) {
    _ui.inforef1->setText(UiTexts::ref_frequency + q(reference.frequency_text));
    _ui.inforef2->setText(UiTexts::ref_dissipation + q(reference.dissipation_text));
}

void InformationDisplay::show_no_reference() {
    _ui.inforef1->setText(UiTexts::ref_frequency);
    _ui.inforef2->setText(UiTexts::ref_dissipation);
}

void InformationDisplay::show_film(const RunView& view, double frequency, double dissipation,
                                   const PlotReference& reference, const PhysicsSettings& physics) {
    const bool measuring = view.source == SourceType::serial && view.measured;
    if (!(measuring && reference.on)) {
        // Without a reference the section would only hold dashes: it stays out of the way,
        // so the window keeps the height that fits beside the others on a small screen.
        for (QLabel* row : {_ui.lfilm, _ui.lmass, _ui.lthickness, _ui.ltotal, _ui.lsauerbrey,
                            _ui.lliquidf, _ui.lliquidd})
            row->setVisible(false);
        return;
    }
    // The half bandwidth the dissipation stands for, D f / 2: the validity judges its shift.
    const double dissipation_shift = dissipation - reference.dissipation;
    _show_film_view(FilmDisplay::view(view.measured->fundamental_hz,
                                      {{view.measured->harmonic, frequency - reference.frequency,
                                        dissipation_shift, dissipation_shift * frequency / 2}},
                                      physics));
}

void InformationDisplay::show_stability(const RunView& view) {
    StabilityPanel::show(_ui.lstability, view.combined);
}

bool InformationDisplay::reference_set_by_itself(const RunView& view) {
    return view.combined &&
           view.combined->reference_chosen_by == OvertoneLog::reference_by_stability;
}

void InformationDisplay::show_overtones(const RunView& view, double fundamental_hz,
                                        const std::optional<FilmAnalysis>& analysis,
                                        bool reference_set) {
    const auto& combined = view.combined;
    std::vector<int> harmonics;
    for (const ResonanceView& r : view.resonances) harmonics.push_back(r.resonance.harmonic);
    const QString table =
        q(OvertoneInformation::text(harmonics, combined ? &combined->values : nullptr));
    // The table changes once a cycle, when the combined row does; laying out its rich text
    // for its height is a good part of a tick's cost, so an unchanged table is left as it is.
    if (table != _ui.lovertones->text()) {
        _ui.lovertones->setText(table);
        // Room for the heading, the units and a row per harmonic, whatever the window's
        // height: the one-line rows give way instead.
        const int height = TableLabel::table_height(*_ui.lovertones, -1);
        if (_ui.lovertones->minimumHeight() != height) _ui.lovertones->setMinimumHeight(height);
    }
    // The film rows: the film of the harmonics' mean Δf/n, judged on every harmonic.
    std::vector<OvertoneShift> shifts;
    if (combined)
        for (const OvertoneRowValues& v : combined->values)
            shifts.push_back({v.harmonic, v.normalised_shift_hz * v.harmonic, v.dissipation_shift,
                              v.half_bandwidth_shift_hz});
    _show_film_view(shifts.empty() ? FilmDisplay::without_reference(view.physics)
                                   : FilmDisplay::view(fundamental_hz, shifts, view.physics));
    FilmSolutionPanel::show(_ui.lviscoelastic, combined, analysis);
    if (reference_set_by_itself(view))
        _ui.inforef1->setText(
            "<font color=#0000ff > Reference </font>set by itself, baseline stable");
    else
        _ui.inforef1->setText(q(OvertoneInformation::reference_text(reference_set)));
}

void InformationDisplay::_show_film_view(const FilmView& view) {
    _ui.lfilm->setVisible(true);
    const auto show = [](QLabel* label, const std::optional<std::string>& text) {
        label->setVisible(text.has_value());
        if (text) label->setText(q(*text));
    };
    show(_ui.lmass, view.areal_mass);
    show(_ui.lthickness, view.thickness);
    show(_ui.ltotal, view.total_mass);
    const QString verdict = _ui.lsauerbrey->text();
    show(_ui.lsauerbrey, view.validity);
    // Wrapped, the verdict is shown whole; the tool tip says it again in one line. Both,
    // and the style sheet (which lays the window out anew), change only with the verdict,
    // not at every tick.
    if (_ui.lsauerbrey->text() != verdict || _ui.lsauerbrey->toolTip().isEmpty())
        _ui.lsauerbrey->setToolTip(
            QTextDocumentFragment::fromHtml(_ui.lsauerbrey->text()).toPlainText().simplified());
    const QString style = q(view.validity_style);
    if (_ui.lsauerbrey->styleSheet() != style) _ui.lsauerbrey->setStyleSheet(style);
    show(_ui.lliquidf, view.liquid_frequency);
    show(_ui.lliquidd, view.liquid_dissipation);
}
