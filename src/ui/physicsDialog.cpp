/*
 * Builds the form for the physical constants and the film model, and turns its contents back into
 * values. The constants pass through PhysicsForm both ways: _show writes its texts into the
 * widgets, _fields collects them again, and PhysicsForm::read decides whether they make usable
 * settings. _shown remembers what the fields were last filled from, while _value and _film hold
 * what callers get. Every widget has to exist before the first text is set, because a text change
 * runs _clear_settled_refusals, which reads the whole form.
 */
#include "ui/physicsDialog.h"

#include "ui/dialogPlacement.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <iterator>

namespace {

constexpr const char* refusal_style = "color: #ff0000;";

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// The longest text a refusal of a field with these bounds can have (the electrode area's
// adds that it may stay empty).
QString longest_refusal(const PhysicsForm::Bounds& bounds) {
    // Used only to measure the room a refusal label needs, so it has to be at least as long as any
    // text PhysicsForm puts there.
    return QString("Enter a number from %1 or leave empty").arg(bounds.range);
}

}  // namespace

// The order matters: the widgets are created first, then the signals of the lists and buttons are
// connected, and only then are the values filled in. _value starts as the given settings, so a
// cancelled dialog still returns them.
PhysicsDialog::PhysicsDialog(const PhysicsSettings& current, QWidget* parent)
    : QDialog(parent), _value(current) {
    setWindowTitle(title);
    setObjectName("PhysicsDialog");
    DialogPlacement::keep_on_screen(this);
    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(2);
    // The next free grid row, shared by both lambdas below. Each moves it on by what it used, so
    // fields can be inserted without renumbering the rest.
    int row = 0;
    // One field: caption, line, unit, and the refusal under the line.
    const auto add = [&](const char* caption, const char* unit, QLineEdit*& line, QLabel*& refusal,
                         const PhysicsForm::Bounds& bounds, const char* hint) {
        // line and refusal are references to members of _w, so these assignments fill the struct
        // that the other methods read.
        line = new QLineEdit(this);
        line->setPlaceholderText(hint);
        auto* label = new QLabel(caption, this);
        label->setBuddy(line);
        grid->addWidget(label, row, 0);
        grid->addWidget(line, row, 1);
        grid->addWidget(new QLabel(QString::fromUtf8(unit), this), row, 2);
        refusal = new QLabel(this);
        refusal->setStyleSheet(refusal_style);
        // One line, with its room kept while it is hidden and wide enough for the longest
        // refusal the field can get: the dialog keeps its size as refusals come and go, so
        // that a dialog opened near the bottom of a small screen never pushes its buttons
        // off it, and the fields never shift under the user's pointer.
        refusal->setText(longest_refusal(bounds));
        // The size hint is taken while the longest text is still in the label; clearing it first
        // would reserve too little room.
        refusal->setMinimumWidth(refusal->sizeHint().width());
        refusal->setFixedHeight(refusal->sizeHint().height());
        refusal->clear();
        QSizePolicy policy = refusal->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        refusal->setSizePolicy(policy);
        refusal->hide();
        grid->addWidget(refusal, row + 1, 1, 1, 2);
        // The refusal goes as soon as the text is one the dialog would take.
        connect(line, &QLineEdit::textChanged, this, &PhysicsDialog::_clear_settled_refusals);
        // A field takes two rows, its own and that of its refusal: the first three fill rows 0 to
        // 5, and the liquid list lands in row 6.
        row += 2;
    };
    add("Quartz acoustic impedance Z<sub>q</sub>", "kg m⁻² s⁻¹", _w.quartz_impedance,
        _w.quartz_impedance_refusal, PhysicsForm::quartz_impedance, "");
    add("Film density", "g/cm³", _w.film_density, _w.film_density_refusal,
        PhysicsForm::film_density, "");
    add("Electrode area", "cm²", _w.electrode_area, _w.electrode_area_refusal,
        PhysicsForm::electrode_area, "not given: no total mass");

    _w.liquid = new QComboBox(this);
    // The items must stay in the order of PhysicsForm::Liquid, since _show and _fields cast
    // between the list index and the enum.
    _w.liquid->addItem("None");
    _w.liquid->addItem(QString::fromUtf8("Water at 20 °C"));
    _w.liquid->addItem("Other");
    auto* liquid_label = new QLabel("Liquid on the crystal", this);
    liquid_label->setBuddy(_w.liquid);
    grid->addWidget(liquid_label, row, 0);
    grid->addWidget(_w.liquid, row, 1);
    row += 1;
    add("Liquid density", "kg/m³", _w.liquid_density, _w.liquid_density_refusal,
        PhysicsForm::liquid_density, "");
    add("Liquid viscosity", "mPa·s", _w.liquid_viscosity, _w.liquid_viscosity_refusal,
        PhysicsForm::liquid_viscosity, "");

    const auto add_list = [&](const char* caption, QComboBox*& list,
                              const std::vector<std::string>& items) {
        list = new QComboBox(this);
        for (const std::string& item : items) list->addItem(QString::fromUtf8(item.c_str()));
        auto* label = new QLabel(caption, this);
        label->setBuddy(list);
        grid->addWidget(label, row, 0);
        grid->addWidget(list, row, 1, 1, 2);
        row += 1;
    };
    add_list("Film model", _w.film_model,
             {std::begin(FilmModelForm::model_captions), std::end(FilmModelForm::model_captions)});
    add_list("Solution (n<sub>1</sub>.n<sub>2</sub>_n<sub>3</sub>)", _w.film_solution,
             FilmModelForm::solution_names());
    _w.film_solution->setToolTip(
        "Fits \u0394f at harmonics n1 and n2 and \u0394\u0393 at n3; a row without one "
        "of them is not solved (too few harmonics)");
    _w.film_note = new QLabel(film_note, this);
    _w.film_note->setStyleSheet("color: #808080;");
    grid->addWidget(_w.film_note, row, 0, 1, 3);
    row += 1;

    _w.buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
    grid->addWidget(_w.buttons, row, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    connect(_w.buttons, &QDialogButtonBox::accepted, this, &PhysicsDialog::accept);
    connect(_w.buttons, &QDialogButtonBox::rejected, this, &PhysicsDialog::reject);
    connect(_w.buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            &PhysicsDialog::restore_defaults);
    // Connected only now that the items are in: the first item added to an empty list moves its
    // index from -1 to 0, which would have run the slot before the liquid's fields existed.
    connect(_w.liquid, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PhysicsDialog::_liquid_changed);
    connect(_w.film_model, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PhysicsDialog::_film_model_changed);
    _show(current);
    show_film_model(_film);
}

// Sets the lists and the stored choice together, so film_model() returns this choice even if OK is
// never pressed.
void PhysicsDialog::show_film_model(const FilmModelForm::Choice& choice) {
    _film = choice;
    _w.film_model->setCurrentIndex(int(choice.model));
    const std::vector<std::string> names = FilmModelForm::solution_names();
    const auto at = std::find(names.begin(), names.end(), choice.solution.name());
    // A solution the list does not offer (from a hand-edited file) is added, not dropped.
    if (at == names.end()) {
        // The search keeps a second call with the same unlisted solution from adding it twice.
        if (_w.film_solution->findText(q(choice.solution.name())) < 0)
            _w.film_solution->addItem(q(choice.solution.name()));
        _w.film_solution->setCurrentText(q(choice.solution.name()));
    } else {
        _w.film_solution->setCurrentIndex(int(at - names.begin()));
    }
    // Called directly because the list sends no signal when its index stays the same.
    _film_model_changed();
}

// The harmonics matter only to a viscoelastic model.
void PhysicsDialog::_film_model_changed() {
    // Disabling the list keeps its selection, and accept still reads it, so the solution survives
    // a switch to the Sauerbrey model and back.
    _w.film_solution->setEnabled(_w.film_model->currentIndex() !=
                                 int(FilmModelForm::Model::sauerbrey));
}

void PhysicsDialog::_show(const PhysicsSettings& settings) {
    // Set before any text, because each changed text below runs _clear_settled_refusals, which
    // reads the fields against _shown.
    _shown = settings;
    const PhysicsForm::Fields f = PhysicsForm::fields(settings);
    _w.quartz_impedance->setText(q(f.quartz_impedance));
    _w.film_density->setText(q(f.film_density));
    _w.electrode_area->setText(q(f.electrode_area));
    _w.liquid->setCurrentIndex(static_cast<int>(f.liquid));
    _w.liquid_density->setText(q(f.liquid_density));
    _w.liquid_viscosity->setText(q(f.liquid_viscosity));
    // Needed even after setting the index above: an unchanged index sends no signal, and the
    // enabled state of the liquid's fields would not be brought up to date.
    _liquid_changed();
    _show_refusals({});
}

// Takes the texts as typed, those of disabled fields too; parsing and the choice of what counts
// are left to PhysicsForm::read.
PhysicsForm::Fields PhysicsDialog::_fields() const {
    PhysicsForm::Fields f;
    f.quartz_impedance = _w.quartz_impedance->text().toStdString();
    f.film_density = _w.film_density->text().toStdString();
    f.electrode_area = _w.electrode_area->text().toStdString();
    f.liquid = static_cast<PhysicsForm::Liquid>(_w.liquid->currentIndex());
    f.liquid_density = _w.liquid_density->text().toStdString();
    f.liquid_viscosity = _w.liquid_viscosity->text().toStdString();
    return f;
}

// Density and viscosity are the user's only for another liquid; water's are fixed.
void PhysicsDialog::_liquid_changed() {
    const auto liquid = static_cast<PhysicsForm::Liquid>(_w.liquid->currentIndex());
    const bool other = liquid == PhysicsForm::Liquid::other;
    // Water's numbers replace the texts and stay there when the user goes on to another liquid, as
    // a starting point to edit. Choosing no liquid leaves the texts as they are and only disables
    // the fields.
    if (liquid == PhysicsForm::Liquid::water) {
        const PhysicsForm::Fields water =
            PhysicsForm::fields({{}, {}, NewtonianLiquid::water_20c()});
        _w.liquid_density->setText(q(water.liquid_density));
        _w.liquid_viscosity->setText(q(water.liquid_viscosity));
    }
    _w.liquid_density->setEnabled(other);
    _w.liquid_viscosity->setEnabled(other);
    // The user cannot correct a disabled field, so a refusal under it has to go.
    if (!other) {
        _w.liquid_density_refusal->hide();
        _w.liquid_viscosity_refusal->hide();
    }
}

void PhysicsDialog::_show_refusals(const PhysicsForm::Refusals& r) {
    // Pairs each label with a pointer to its text in r, so that a new field needs one more line
    // here and one in _clear_settled_refusals.
    for (auto [label, text] : {std::pair{_w.quartz_impedance_refusal, &r.quartz_impedance},
                               {_w.film_density_refusal, &r.film_density},
                               {_w.electrode_area_refusal, &r.electrode_area},
                               {_w.liquid_density_refusal, &r.liquid_density},
                               {_w.liquid_viscosity_refusal, &r.liquid_viscosity}}) {
        label->setText(q(*text));
        label->setVisible(!text->empty());
    }
}

// While the user corrects refused fields, each refusal goes once its field reads well; new
// refusals wait for the next OK, so that typing is not interrupted by red text.
void PhysicsDialog::_clear_settled_refusals() {
    const PhysicsForm::Refusals now = PhysicsForm::read(_fields(), _shown).refusals;
    for (auto [label, text] : {std::pair{_w.quartz_impedance_refusal, &now.quartz_impedance},
                               {_w.film_density_refusal, &now.film_density},
                               {_w.electrode_area_refusal, &now.electrode_area},
                               {_w.liquid_density_refusal, &now.liquid_density},
                               {_w.liquid_viscosity_refusal, &now.liquid_viscosity}})
        if (text->empty()) label->hide();
}

void PhysicsDialog::accept() {
    // Reads against _shown and not _value, because Restore Defaults may have refilled the fields
    // since. With 8833836.6 shown as "8.83384e+06", an untouched field gives back 8833836.6, where
    // parsing its text would give 8833840.
    const PhysicsForm::Outcome outcome = PhysicsForm::read(_fields(), _shown);
    _show_refusals(outcome.refusals);
    // One refused field stops everything: neither the constants nor the film model are taken, and
    // the dialog stays open.
    if (!outcome.settings) return;
    _value = *outcome.settings;
    _film.model = FilmModelForm::Model(_w.film_model->currentIndex());
    // If the text does not parse as a solution, the earlier one stays in _film.
    if (const auto s = SolutionHarmonics::parse(_w.film_solution->currentText().toStdString()))
        _film.solution = *s;
    // Comes last, since it closes the dialog and emits accepted, and a receiver may read value()
    // and film_model() at once.
    QDialog::accept();
}

// _show also moves _shown to the defaults, so untouched default texts are later read back exactly.
void PhysicsDialog::restore_defaults() {
    _show(PhysicsSettings{});
    // show_film_model overwrites _film, so the earlier choice is put back afterwards: the lists
    // show the defaults, but film_model() changes only when accept reads the lists.
    const FilmModelForm::Choice kept = _film;
    show_film_model({});
    _film = kept;
}
