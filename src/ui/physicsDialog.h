#pragma once
#include "analysis/physicsSettings.h"
#include "ui/filmModelForm.h"
#include "ui/physicsForm.h"

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

// "Physical Constants": the quartz's acoustic impedance, the film's density, the electrode
// area and the liquid on the crystal. OK takes the fields only when every one is usable;
// otherwise the dialog stays open and says under each refused field what it needs, and the
// value it was opened with stays as it was. Cancel leaves it too. Restore Defaults puts the
// program's defaults into the fields (taken only with OK). Below the constants: the film
// model a run of several overtones solves its rows with, and the harmonics of its solution.
// A run takes the model at its START (a run's combined file describes one analysis), so a
// change applies from the next START; the constants apply at once.
class PhysicsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit PhysicsDialog(const PhysicsSettings& current, QWidget* parent = nullptr);

    // The value of the last accepted OK, else the one the dialog was opened with.
    const PhysicsSettings& value() const { return _value; }
    // The film model likewise: the last accepted OK's, else the one of `show_film_model`.
    const FilmModelForm::Choice& film_model() const { return _film; }
    void show_film_model(const FilmModelForm::Choice& choice);

    // The widgets, reachable like those of the windows' layouts.
    struct Widgets {
        QLineEdit* quartz_impedance = nullptr;
        QLineEdit* film_density = nullptr;
        QLineEdit* electrode_area = nullptr;
        QComboBox* liquid = nullptr;  // in PhysicsForm::Liquid order
        QLineEdit* liquid_density = nullptr;
        QLineEdit* liquid_viscosity = nullptr;
        QComboBox* film_model = nullptr;     // in FilmModelForm::Model order
        QComboBox* film_solution = nullptr;  // FilmModelForm::solution_names()
        QLabel* film_note = nullptr;
        // Under each field: why it was refused, hidden while it is usable.
        QLabel* quartz_impedance_refusal = nullptr;
        QLabel* film_density_refusal = nullptr;
        QLabel* electrode_area_refusal = nullptr;
        QLabel* liquid_density_refusal = nullptr;
        QLabel* liquid_viscosity_refusal = nullptr;
        QDialogButtonBox* buttons = nullptr;
    };
    const Widgets& widgets() const { return _w; }

    static constexpr const char* title = "Physical Constants";
    static constexpr const char* film_note =
        "A change of the film model applies from the next START.";

  public slots:
    void accept() override;
    void restore_defaults();

  private:
    void _show(const PhysicsSettings& settings);
    PhysicsForm::Fields _fields() const;
    void _liquid_changed();
    void _film_model_changed();
    void _show_refusals(const PhysicsForm::Refusals& refusals);
    void _clear_settled_refusals();

    Widgets _w;
    PhysicsSettings _value;
    FilmModelForm::Choice _film;
    // The value the fields were last filled from: a text left as it was filled keeps that
    // value to the last bit.
    PhysicsSettings _shown;
};
