#pragma once
#include "analysis/physicsSettings.h"
#include "common/userPaths.h"

#include <QMargins>
#include <QRect>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the user chose in the windows, remembered from one run of the program to the next.
// Each member is absent when the settings file has no usable value for it (then the
// windows keep their defaults) or, when saving, when the windows have nothing to say.
class SettingsStore;

struct UserChoices {
    std::optional<int> operation_mode;        // index in the source list
    std::optional<std::string> port;          // taken only when the port is present again
    std::optional<std::string> crystal_type;  // the calibration's choice
    std::optional<std::string> resonance;     // the measurement's choice, as the list shows it
    std::optional<bool> export_sweeps;
    // Several overtones at once: whether START tracks them instead of the one resonance,
    // which harmonics (odd n, ascending) and the sweeps in each mean.
    std::optional<bool> several_overtones;
    std::optional<std::vector<int>> overtones;
    std::optional<int> overtone_average;
    // The Baseline box of the same choice: the stability window (minutes), the reference
    // set by itself after so many minutes stable, the drift correction, the temperature
    // compensation.
    std::optional<int> stability_window_minutes;
    std::optional<bool> stable_reference;
    std::optional<int> stable_reference_minutes;
    std::optional<bool> drift_correction;
    std::optional<bool> temperature_compensation;
    // Window places: top-left corner of the frame and size of the contents.
    std::optional<QRect> controls_window;
    std::optional<QRect> plots_window;
    std::optional<QRect> info_window;
    // What the desktop drew around the windows when they were saved (left, top, right and
    // bottom): a restored place is checked against today's screens with the frame it will
    // have, before the desktop has framed the window again.
    std::optional<QMargins> window_frame;
    // The physical constants of the settings dialog; each of its values that the file holds
    // and that the dialog would take replaces the default.
    std::optional<PhysicsSettings> physics;
    // The film model of the same dialog ("sauerbrey", "sla" or "voigt") and the harmonics
    // of its solution ("3.5_3").
    std::optional<std::string> film_model;
    std::optional<std::string> film_solution;
};

// The user's choices in the one settings file. Every value is checked on reading; what is
// unusable is reported (one line each) and left at its default. A new setting is one
// member above and one line in the table of userSettings.cpp, e.g. an averaging length
// as `setting("analysis/averaging", &UserChoices::averaging, within(1, 1000))`.
class UserSettings {
  public:
    // Reads the file; a file that cannot be used is reported here, once.
    explicit UserSettings(std::string path = UserPaths::settings_file());
    ~UserSettings();

    const std::string& path() const;
    // The usable choices of the file; each unusable value is reported as it is met.
    UserChoices load() const;
    // Writes the present choices; the absent ones keep what the file holds. False (with
    // one warning line) when the file could not be written.
    bool save(const UserChoices& choices);

    // The available areas of the screens connected now.
    static std::vector<QRect> available_screens();

  private:
    std::unique_ptr<SettingsStore> store_;
};
