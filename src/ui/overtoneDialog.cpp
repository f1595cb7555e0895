/*
 * Builds the dialog that edits a copy of an OvertoneChoice and hands it back through choice(). The
 * constructor fills the widgets from the current choice, and each toggle of a box re-evaluates
 * whether several overtones can be tracked. Both accepting buttons go through _finish, which reads
 * the widgets back into _choice before it closes the dialog; Cancel skips that step, so _choice
 * still equals what was passed in.
 */
#include "ui/overtoneDialog.h"

#include "ui/dialogPlacement.h"
#include "ui/stabilityChoice.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

OvertoneDialog::OvertoneDialog(const std::vector<OvertoneChoice::Resonance>& offered,
                               const OvertoneChoice& current, QWidget* parent)
    : QDialog(parent), _offered(offered), _choice(current) {
    setWindowTitle(title);
    setObjectName("OvertoneDialog");
    DialogPlacement::keep_on_screen(this);
    auto* layout = new QVBoxLayout(this);

    // A word joiner after the slash: a wrapped line may break after "/", which would tear
    // the unit "Δf/n" in two.
    auto* note = new QLabel(
        "Each overtone is swept in turn, one sweep each per cycle; Δf/\u2060n, ΔD and the "
        "Sauerbrey mass of every overtone are shown against one reference.",
        this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* group = new QGroupBox("Calibrated resonances", this);
    auto* boxes = new QVBoxLayout(group);
    for (const OvertoneChoice::Resonance& r : _offered) {
        auto* box = new QCheckBox(
            QString("n = %1    %2 Hz").arg(r.harmonic).arg(QString::fromStdString(r.peak)), group);
        // A harmonic in the current choice that is not offered gets no box, so accepting drops it:
        // with 1, 3, 7 chosen and 1, 3, 5 offered, 1 and 3 are ticked and 7 is lost.
        box->setChecked(std::find(current.harmonics.begin(), current.harmonics.end(), r.harmonic) !=
                        current.harmonics.end());
        // Connected after setChecked, because _enable_track uses _track, which is still null here.
        connect(box, &QCheckBox::toggled, this, &OvertoneDialog::_enable_track);
        boxes->addWidget(box);
        // _boxes[i] must stay the box of _offered[i]; _finish pairs them by index.
        _boxes.push_back(box);
    }
    layout->addWidget(group);

    auto* form = new QFormLayout();
    _average = new QSpinBox(this);
    _average->setObjectName("sBox_Average");
    _average->setRange(1, Constants::environment);
    _average->setValue(std::clamp(current.average, 1, int(Constants::environment)));
    _average->setToolTip("Sweeps in each overtone's mean (and in its warm-up)");
    form->addRow(average_text, _average);
    layout->addLayout(form);
    _stability = new StabilityChoice(current.stability, current.temperature_compensation, this);
    layout->addWidget(_stability);

    auto* buttons = new QDialogButtonBox(this);
    _track = buttons->addButton(track_text, QDialogButtonBox::AcceptRole);
    // ResetRole makes the button box emit neither accepted nor rejected, so this button works
    // through its own clicked signal.
    _single = buttons->addButton(single_text, QDialogButtonBox::ResetRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(_track, &QPushButton::clicked, this, [this] { _finish(true); });
    connect(_single, &QPushButton::clicked, this, [this] { _finish(false); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    _track->setDefault(true);
    // Sets the initial state, since the ticks made above sent no signal to this dialog.
    _enable_track();
}

void OvertoneDialog::_enable_track() {
    const auto ticked = std::count_if(_boxes.begin(), _boxes.end(),
                                      [](const QCheckBox* box) { return box->isChecked(); });
    _track->setEnabled(ticked >= 2);
    _track->setToolTip(ticked >= 2 ? QString() : QString("Tick at least two overtones"));
}

void OvertoneDialog::_finish(bool several) {
    _choice.several = several;
    _choice.harmonics.clear();
    // The harmonics follow the order of _offered, so they ascend only if the offered resonances
    // do.
    for (std::size_t i = 0; i < _boxes.size(); ++i)
        if (_boxes[i]->isChecked()) _choice.harmonics.push_back(_offered[i].harmonic);
    _choice.average = _average->value();
    _choice.stability = _stability->settings(_choice.stability);
    _choice.temperature_compensation = _stability->temperature_compensation();
    accept();
}
