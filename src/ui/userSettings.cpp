#include "ui/userSettings.h"

#include "common/constants.h"
#include "common/numberFormat.h"
#include "common/settingsStore.h"
#include "processors/calibrationProcess.h"
#include "ui/filmModelForm.h"
#include "ui/physicsForm.h"
#include "ui/stabilityChoice.h"

#include <QGuiApplication>
#include <QScreen>

#include <QStringList>

#include <functional>
#include <type_traits>

namespace {

// One remembered choice: its key in the file and how it is read and written.
struct Setting {
    std::function<void(const SettingsStore&, UserChoices&)> load;
    std::function<void(const UserChoices&, SettingsStore&)> save;
};

template <class T>
QVariant stored(const T& value) {
    return QVariant::fromValue(value);
}
QVariant stored(const std::string& value) {
    return QString::fromStdString(value);
}

template <class T, class Read>
Setting setting(const char* key, std::optional<T> UserChoices::*member, Read read) {
    return {[=](const SettingsStore& store, UserChoices& choices) {
                choices.*member = read(store, key);
            },
            [=](const UserChoices& choices, SettingsStore& store) {
                if (choices.*member) store.set(key, stored(*(choices.*member)));
            }};
}

// A whole number or a decimal one within the bounds, both inclusive.
template <class T>
auto within(T min, T max) {
    return [=](const SettingsStore& store, const std::string& key) -> std::optional<T> {
        if constexpr (std::is_integral_v<T>)
            return store.whole_number(key, min, max);
        else
            return store.number(key, min, max);
    };
}

auto flag() {
    return [](const SettingsStore& store, const std::string& key) { return store.flag(key); };
}

auto one_of(std::vector<std::string> choices) {
    return [choices = std::move(choices)](const SettingsStore& store, const std::string& key) {
        return store.text(key, choices);
    };
}

auto any_text() {
    return [](const SettingsStore& store, const std::string& key) { return store.text(key); };
}

// A resonance as the list shows it: the text is kept as it stands, so that it matches the
// list entry, once it has been checked to be a frequency the device can sweep.
auto frequency_text() {
    return [](const SettingsStore& store, const std::string& key) -> std::optional<std::string> {
        if (!store.number(key, double(Constants::calibration_frequency_start),
                          double(Constants::calibration_frequency_stop)))
            return std::nullopt;
        return store.text(key);
    };
}

// Far beyond any desktop, yet small enough that no window system chokes on it; whether a
// place fits the screens of the day is decided when it is applied.
auto window_place() {
    return [](const SettingsStore& store, const std::string& key) {
        return store.rectangle(key, QRect(-100000, -100000, 200000, 200000));
    };
}

// A window frame as "left top right bottom", each from 0 to 200 pixels (no desktop draws
// more around a window; none at all without a window manager).
Setting frame_margins(const char* key, std::optional<QMargins> UserChoices::*member) {
    return {
        [=](const SettingsStore& store, UserChoices& choices) {
            if (const auto v = store.number_row(key, 4, 0, 200))
                choices.*member = QMargins((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
        },
        [=](const UserChoices& choices, SettingsStore& store) {
            if (!(choices.*member)) return;
            const QMargins& m = *(choices.*member);
            store.set(
                key,
                QString("%1 %2 %3 %4").arg(m.left()).arg(m.top()).arg(m.right()).arg(m.bottom()));
        }};
}

// The chosen harmonics as "1 3 5": odd, each once, up to the ninth (the highest overtone
// a crystal has); which of them the calibration offers is decided when they are applied.
Setting harmonic_list(const char* key, std::optional<std::vector<int>> UserChoices::*member) {
    return {[=](const SettingsStore& store, UserChoices& choices) {
                choices.*member = store.whole_numbers(key, {1, 3, 5, 7, 9});
            },
            [=](const UserChoices& choices, SettingsStore& store) {
                if (!(choices.*member) || (choices.*member)->empty()) return;
                QStringList parts;
                for (int n : *(choices.*member)) parts << QString::number(n);
                store.set(key, parts.join(' '));
            }};
}

// The physical constants, one key each, with the dialog's bounds; a value the dialog would
// refuse is reported and the default kept. Numbers are written as round-trip texts, so that
// a constant comes back to the last bit.
namespace physics_keys {
constexpr const char* quartz_impedance = "physics/quartz_impedance";
constexpr const char* film_density = "physics/film_density";
constexpr const char* electrode_area = "physics/electrode_area";  // or "none"
constexpr const char* liquid = "physics/liquid";                  // none, water, other
constexpr const char* liquid_density = "physics/liquid_density";
// Pa·s, as the physics holds it: a conversion to mPa·s and back could miss the last bit.
constexpr const char* liquid_viscosity = "physics/liquid_viscosity";
constexpr const char* no_area = "none";
}  // namespace physics_keys

std::optional<double> bounded(const SettingsStore& store, const char* key,
                              const PhysicsForm::Bounds& b) {
    return store.number(key, b.min, b.max);
}

std::optional<PhysicsSettings> load_physics(const SettingsStore& store) {
    namespace k = physics_keys;
    using F = PhysicsForm;
    bool any = false;
    const auto seen = [&any](auto value) {
        any = any || value.has_value();
        return value;
    };
    PhysicsSettings s;
    if (const auto z = seen(bounded(store, k::quartz_impedance, F::quartz_impedance)))
        s.quartz.acoustic_impedance = *z;
    if (const auto rho = seen(bounded(store, k::film_density, F::film_density)))
        s.film.density_g_per_cm3 = *rho;
    // "none" is a choice of its own: the user cleared the area.
    const auto area_text = store.text(k::electrode_area);
    if (area_text && *area_text == k::no_area)
        any = true;
    else if (const auto area = seen(bounded(store, k::electrode_area, F::electrode_area)))
        s.film.electrode_area_cm2 = *area;
    const std::vector<std::string> liquids(std::begin(F::liquid_choices),
                                           std::end(F::liquid_choices));
    const auto liquid = seen(store.text(k::liquid, liquids));
    if (liquid && *liquid == F::liquid_choices[int(F::Liquid::water)]) {
        s.liquid = NewtonianLiquid::water_20c();
    } else if (liquid && *liquid == F::liquid_choices[int(F::Liquid::other)]) {
        const auto rho = bounded(store, k::liquid_density, F::liquid_density);
        const auto eta =
            store.number(k::liquid_viscosity, F::liquid_viscosity.min * F::pa_s_per_mpa_s,
                         F::liquid_viscosity.max * F::pa_s_per_mpa_s);
        if (rho && eta) s.liquid = NewtonianLiquid{*rho, *eta};
    }
    if (!any) return std::nullopt;
    return s;
}

void save_physics(const PhysicsSettings& s, SettingsStore& store) {
    namespace k = physics_keys;
    using F = PhysicsForm;
    const auto number = [](double v) {
        return QString::fromStdString(NumberFormat::round_trip(v));
    };
    store.set(k::quartz_impedance, number(s.quartz.acoustic_impedance));
    store.set(k::film_density, number(s.film.density_g_per_cm3));
    store.set(k::electrode_area,
              s.film.electrode_area_cm2 ? number(*s.film.electrode_area_cm2) : QString(k::no_area));
    const F::Liquid liquid = F::liquid_of(s.liquid);
    store.set(k::liquid, QString(F::liquid_choices[int(liquid)]));
    if (liquid == F::Liquid::other) {
        store.set(k::liquid_density, number(s.liquid->density_kg_per_m3));
        store.set(k::liquid_viscosity, number(s.liquid->viscosity_pa_s));
    }
}

const std::vector<Setting>& all_settings() {
    static const std::vector<Setting> table = {
        setting("controls/operation_mode", &UserChoices::operation_mode,
                within(0, int(Constants::app_sources.size()) - 1)),
        setting("controls/port", &UserChoices::port, any_text()),
        setting("controls/crystal_type", &UserChoices::crystal_type,
                one_of(CalibrationProcess::get_speeds())),
        setting("controls/resonance", &UserChoices::resonance, frequency_text()),
        setting("controls/export_sweeps", &UserChoices::export_sweeps, flag()),
        setting("controls/several_overtones", &UserChoices::several_overtones, flag()),
        harmonic_list("controls/overtones", &UserChoices::overtones),
        setting("controls/overtone_average", &UserChoices::overtone_average,
                within(1, int(Constants::environment))),
        setting("baseline/window_minutes", &UserChoices::stability_window_minutes,
                within(1, StabilityChoice::max_window_minutes)),
        setting("baseline/stable_reference", &UserChoices::stable_reference, flag()),
        setting("baseline/stable_reference_minutes", &UserChoices::stable_reference_minutes,
                within(0, StabilityChoice::max_stable_minutes)),
        setting("baseline/drift_correction", &UserChoices::drift_correction, flag()),
        setting("baseline/temperature_compensation", &UserChoices::temperature_compensation,
                flag()),
        setting("windows/controls", &UserChoices::controls_window, window_place()),
        setting("windows/plots", &UserChoices::plots_window, window_place()),
        setting("windows/information", &UserChoices::info_window, window_place()),
        frame_margins("windows/frame", &UserChoices::window_frame),
        setting("physics/film_model", &UserChoices::film_model,
                one_of(FilmModelForm::model_key_list())),
        setting("physics/film_solution", &UserChoices::film_solution,
                one_of(FilmModelForm::solution_names())),
        {[](const SettingsStore& store, UserChoices& c) { c.physics = load_physics(store); },
         [](const UserChoices& c, SettingsStore& store) {
             if (c.physics) save_physics(*c.physics, store);
         }},
    };
    return table;
}

}  // namespace

UserSettings::UserSettings(std::string path) : store_(std::make_unique<SettingsStore>(path)) {}

UserSettings::~UserSettings() = default;

const std::string& UserSettings::path() const {
    return store_->path();
}

UserChoices UserSettings::load() const {
    UserChoices choices;
    for (const Setting& s : all_settings()) s.load(*store_, choices);
    return choices;
}

bool UserSettings::save(const UserChoices& choices) {
    for (const Setting& s : all_settings()) s.save(choices, *store_);
    return store_->save();
}

std::vector<QRect> UserSettings::available_screens() {
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.push_back(screen->availableGeometry());
    return areas;
}
