#pragma once
#include "analysis/filmAnalysis.h"
#include "analysis/physicsSettings.h"
#include "ui/mainWindow_ui.h"

#include <optional>

struct FilmView;
struct PlotReference;
struct RunView;
struct SetupInformationTexts;
struct StatusView;

// The information window's part of a run: its setup rows, its current values, the
// reference, the film rows and, in a run of several overtones, the overtone table, the
// baseline's stability and the viscoelastic film. It draws what the run's view and the
// controller's reference say; it decides nothing about the run. Main thread only.
class InformationDisplay {
  public:
    explicit InformationDisplay(Ui_Info& ui) : _ui(ui) {}

    // A run that has just started: its setup rows; the rows of its kind (one resonance,
    // or the overtone table in place of the band, rate and count); `average` is the mean
    // length a run of several overtones names.
    void start(const RunView& view, const SetupInformationTexts& setup, int average);
    // The information window's half of the status display.
    void show_status(const StatusView& status);
    // The reference of a run of one resonance, or none (after STOP).
    void show_reference(const PlotReference& reference);
    void show_no_reference();
    // The film rows of a run of one resonance from its newest values against the
    // reference; without the reference, or with a NaN value, they show none.
    void show_film(const RunView& view, double frequency, double dissipation,
                   const PlotReference& reference, const PhysicsSettings& physics);
    // The stability of the baseline (a run of several overtones, else nothing to show).
    void show_stability(const RunView& view);
    // A run of several overtones: the table of its latest combined row, the film of the
    // harmonics' mean Δf/n (f0 `fundamental_hz`), the viscoelastic film of `analysis` and
    // whether the reference has been set (by the user, or by the stable baseline itself).
    void show_overtones(const RunView& view, double fundamental_hz,
                        const std::optional<FilmAnalysis>& analysis, bool reference_set);
    // Whether the view's reference was set by the stable baseline: the run's until reset.
    static bool reference_set_by_itself(const RunView& view);

  private:
    void _show_film_view(const FilmView& view);

    Ui_Info& _ui;
};
