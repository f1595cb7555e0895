#include "ui/userSettings.h"

#include "common/constants.h"
#include "common/settingsStore.h"
#include "processors/calibrationProcess.h"

#include <QGuiApplication>
#include <QRegion>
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
        setting("windows/controls", &UserChoices::controls_window, window_place()),
        setting("windows/plots", &UserChoices::plots_window, window_place()),
        setting("windows/information", &UserChoices::info_window, window_place()),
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

bool UserSettings::fits(const QRect& place, const std::vector<QRect>& screens) {
    if (place.isEmpty()) return false;
    QRegion area;
    for (const QRect& screen : screens) area += screen;
    return (QRegion(place) - area).isEmpty();
}

std::vector<QRect> UserSettings::available_screens() {
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.push_back(screen->availableGeometry());
    return areas;
}
