#include "ui/mainWindow_ui.h"

#include "common/constants.h"
#include "ui/elidingButton.h"
#include "ui/elidingComboBox.h"
#include "ui/elidingLabel.h"
#include "ui/tableLabel.h"

#include <algorithm>

#include <qcustomplot.h>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>

#include <tuple>

namespace {

template <class Label = QLabel>
QLabel* rich_label(QWidget* parent, const QString& text) {
    auto* label = new Label(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(text);
    return label;
}

QLabel* header_label(QWidget* parent, const QString& text) {
    QLabel* label = rich_label<ElidingLabel>(parent, text);
    label->setStyleSheet(UiTexts::header_style);
    label->setFixedHeight(UiTexts::header_height(label->font()));
    return label;
}

QLabel* field_label(QWidget* parent, const QString& text) {
    QLabel* label = rich_label<ElidingLabel>(parent, text);
    label->setStyleSheet(UiTexts::field_style);
    return label;
}

// The link labels have no closing anchor tag: the label's rich-text reader closes it.
QLabel* link_label(QWidget* parent, const QString& address, const QString& visible) {
    QLabel* label = rich_label(parent, "<a href=\"" + address + "\"> " + visible);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Button icons go through a pixmap, so a missing file gives an empty icon silently.
QIcon icon_from_pixmap(const char* file) {
    QIcon icon;
    icon.addPixmap(QPixmap(QString::fromLatin1(file)), QIcon::Normal, QIcon::Off);
    return icon;
}

template <class W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Central widget, outer grid, and the inner grid placed as the outer grid's only item.
QGridLayout* build_frame(QMainWindow* window, QWidget*& central, QGridLayout*& outer,
                         const char* inner_name, int row, int column) {
    central = named(new QWidget(window), "centralwidget");
    outer = named(new QGridLayout(central), "gridLayout");
    auto* inner = named(new QGridLayout(), inner_name);
    outer->addLayout(inner, row, column, 1, 1);
    return inner;
}

QString tr(const char* context, const char* text) {
    return QCoreApplication::translate(context, text);
}

}  // namespace

// ---------------------------------------------------------------- control window

void Ui_Controls::setupUi(QMainWindow* window) {
    window->setObjectName("MainWindow1");
    window->setMinimumSize(980, 150);
    window->resize(980, 150);
    Layout_controls = build_frame(window, centralwidget, gridLayout, "Layout_controls", 7, 1);
    QWidget* c = centralwidget;
    const std::string site = Constants::web_site;

    infobar = field_label(c, UiTexts::infobar);
    Layout_controls->addWidget(infobar, 0, 0, 1, 5);
    progressBar = named(new QProgressBar(c), "progressBar");
    progressBar->setValue(0);
    progressBar->setStyleSheet(UiTexts::progress_style);
    Layout_controls->addWidget(progressBar, 0, 5);

    l0 = header_label(c, "<font color=#ffffff >Operation Mode</font> </a>");
    Layout_controls->addWidget(l0, 1, 0);
    l1 = header_label(c, "<font color=#ffffff > Serial COM Port </font>");
    Layout_controls->addWidget(l1, 1, 1);
    l5 = header_label(c, "<font color=#ffffff > Samples Number / History Buffer Size </font>");
    Layout_controls->addWidget(l5, 1, 2);
    l = header_label(c, "<font color=#ffffff > Control Buttons </font>");
    Layout_controls->addWidget(l, 1, 3, 1, 2);
    lg = link_label(c, QString::fromStdString(site + Constants::web_userguide_path),
                    "<font color=#008EC0 >User Guide</font>");
    Layout_controls->addWidget(lg, 1, 5);

    cBox_Source = named(new ElidingComboBox(c), "cBox_Source");
    Layout_controls->addWidget(cBox_Source, 2, 0);
    cBox_Port = named(new ElidingComboBox(c), "cBox_Port");
    cBox_Port->setEditable(false);
    Layout_controls->addWidget(cBox_Port, 2, 1);
    sBox_Samples = named(new QSpinBox(c), "sBox_Samples");
    sBox_Samples->setMinimum(1);
    sBox_Samples->setMaximum(100000);
    sBox_Samples->setValue(500);
    Layout_controls->addWidget(sBox_Samples, 2, 2);
    pButton_Clear = named(new QPushButton(c), "pButton_Clear");
    pButton_Clear->setIcon(icon_from_pixmap(UiTexts::clear_icon));
    Layout_controls->addWidget(pButton_Clear, 2, 3);
    pButton_Start = named(new QPushButton(c), "pButton_Start");
    pButton_Start->setIcon(icon_from_pixmap(UiTexts::start_icon));
    Layout_controls->addWidget(pButton_Start, 2, 4);
    lmail = link_label(c, QStringLiteral("mailto:") + Constants::web_email,
                       QStringLiteral("<font color=#008EC0 >") + Constants::web_email + "</font>");
    Layout_controls->addWidget(lmail, 2, 5);

    l2 = header_label(c, "<font color=#ffffff > Resonance Frequency / Quartz Sensor </font>");
    Layout_controls->addWidget(l2, 3, 1);
    infosave = header_label(c, "<font color=#ffffff > Save file </font>");
    Layout_controls->addWidget(infosave, 3, 2);
    pButton_Reference = named(new QPushButton(c), "pButton_Reference");
    Layout_controls->addWidget(pButton_Reference, 3, 3);
    // Below the mode list, in the column's free cell: the constants concern every mode.
    pButton_Physics = named(new QPushButton(c), "pButton_Physics");
    pButton_Stop = named(new QPushButton(c), "pButton_Stop");
    pButton_Stop->setIcon(icon_from_pixmap(UiTexts::stop_icon));
    Layout_controls->addWidget(pButton_Stop, 3, 4);
    l4 = link_label(
        c, QString::fromStdString(site + Constants::web_software_path),
        QStringLiteral("<font size=4 color=#008EC0 >") + Constants::web_domain + "</font>");
    Layout_controls->addWidget(l4, 3, 5);

    cBox_Speed = named(new ElidingComboBox(c), "cBox_Speed");
    cBox_Speed->setEditable(false);
    Layout_controls->addWidget(cBox_Speed, 4, 1);
    chBox_export = named(new QCheckBox(c), "chBox_export");
    chBox_export->setChecked(false);
    chBox_export->setEnabled(true);
    Layout_controls->addWidget(chBox_export, 4, 2);
    infostatus = field_label(c, "<font color=#000000 > Program Status standby </font>");
    infostatus->setAlignment(Qt::AlignCenter);
    Layout_controls->addWidget(infostatus, 4, 3, 1, 2);
    l3 = new QLabel(c);
    l3->setPixmap(QPixmap(UiTexts::logo));
    l3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Layout_controls->addWidget(l3, 4, 5);
    // Beside the resonance list: the choice of several overtones in place of its one.
    // Its width is that of its invitation whatever overtones it then names.
    pButton_Overtones =
        named(new ElidingButton(QString::fromUtf8("Overtones\u2026"), c), "pButton_Overtones");

    // Event markers in the two free cells under the operation mode, so that the window
    // needs no more height than before. Both are off until a measurement runs.
    lEdit_Marker = named(new QLineEdit(c), "lEdit_Marker");
    lEdit_Marker->setEnabled(false);
    pButton_Marker = named(new QPushButton(c), "pButton_Marker");
    pButton_Marker->setEnabled(false);
    // Column 0 below the operation mode: the marker text and its button on one line, the
    // two dialogs of a measurement's settings on the next.
    auto* marker_row = new QHBoxLayout;
    marker_row->setSpacing(4);
    marker_row->addWidget(lEdit_Marker, 1);
    marker_row->addWidget(pButton_Marker);
    Layout_controls->addLayout(marker_row, 3, 0);
    auto* dialogs_row = new QHBoxLayout;
    dialogs_row->setSpacing(4);
    dialogs_row->addWidget(pButton_Overtones);
    dialogs_row->addWidget(pButton_Physics);
    Layout_controls->addLayout(dialogs_row, 4, 0);

    Layout_controls->setColumnStretch(0, 0);
    for (int column = 1; column <= 4; ++column) Layout_controls->setColumnStretch(column, 2);

    window->setCentralWidget(centralwidget);
    retranslateUi(window);
}

void Ui_Controls::retranslateUi(QMainWindow* window) {
    const char* context = "MainWindow";
    window->setWindowTitle(tr(context, " Real-Time Lunaro GUI - 2.1 - Setup/Control GUI"));
    window->setWindowIcon(QIcon(UiTexts::window_icon));
    sBox_Samples->setSuffix(tr(context, " / 180 min"));
    sBox_Samples->setPrefix(tr(context, ""));
    pButton_Clear->setText(tr(context, "Clear Plots"));
    pButton_Start->setText(tr(context, "START"));
    pButton_Reference->setText(tr(context, "Set/Reset Reference"));
    pButton_Physics->setText(tr(context, UiTexts::physics_button));
    pButton_Stop->setText(tr(context, " STOP"));
    chBox_export->setText(tr(context, "Txt Export Sweep File"));
    lEdit_Marker->setPlaceholderText(tr(context, "Event marker text"));
    pButton_Marker->setText(tr(context, "Add marker"));
    // After the text: setting a button's text replaces its shortcut by the text's mnemonic.
    pButton_Marker->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    pButton_Marker->setToolTip(tr(context, "Add the typed text as an event marker (Ctrl+M)"));
    pButton_Overtones->setText(tr(context, "Overtones\u2026"));
}

// ---------------------------------------------------------------- plot window

void Ui_Plots::setupUi(QMainWindow* window) {
    window->setObjectName("MainWindow2");
    window->setMinimumSize(705, 518);
    Layout_graphs = build_frame(window, centralwidget, gridLayout, "Layout_graphs", 3, 1);
    QWidget* c = centralwidget;

    label = rich_label(c, QStringLiteral("<a href=\"") + Constants::web_site +
                              "/\"><font color=#000000 >Real-time resonance frequency, "
                              "dissipation and temperature from the Lunaro K-5 device</font> "
                              "</a>");
    // The caption keeps its one line; the two plot areas share the rest of the height.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Layout_graphs->addWidget(label, 0, 0);
    Layout_graphs->setRowStretch(1, 1);
    Layout_graphs->setRowStretch(2, 1);

    for (auto [area, name] : {std::pair{&plt, "plt"}, {&pltB, "pltB"}, {&pltF, "pltF"}}) {
        *area = named(new QCustomPlot(c), name);
        (*area)->setAutoFillBackground(false);
        (*area)->setStyleSheet("border: 0px;");
    }
    Layout_graphs->addWidget(plt, 1, 0);
    lowerTabs = named(new QTabWidget(c), "lowerTabs");
    lowerTabs->setDocumentMode(true);  // no frame around the plots
    lowerTabs->addTab(pltB, "History");
    lowerTabs->addTab(pltF, QString::fromUtf8("\u0394D\u2013\u0394f/n"));
    lowerTabs->tabBar()->hide();
    Layout_graphs->addWidget(lowerTabs, 2, 0);

    window->setCentralWidget(centralwidget);
    retranslateUi(window);
}

void Ui_Plots::retranslateUi(QMainWindow* window) {
    window->setWindowTitle(tr("MainWindow2", "LUNARO K-5 - Real-Time Plot GUI 2.1"));
    window->setWindowIcon(QIcon(UiTexts::window_icon));
}

// ---------------------------------------------------------------- information window

void Ui_Info::setupUi(QMainWindow* window) {
    window->setMinimumSize(268, 518);
    // The rows live in a scroll area, the outer grid's only item: the window keeps the
    // height it was placed at whatever rows a run shows (film, liquid, a row per overtone),
    // so that it never grows down over the control window; rows that do not fit scroll.
    centralwidget = named(new QWidget(window), "centralwidget");
    gridLayout = named(new QGridLayout(centralwidget), "gridLayout");
    scrollArea = named(new QScrollArea(centralwidget), "scrollArea");
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setWidgetResizable(true);
    // Rows are elided to the width rather than scrolled sideways.
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowsWidget = named(new QWidget(scrollArea), "rowsWidget");
    gridLayout_2 = named(new QGridLayout(rowsWidget), "gridLayout_2");
    gridLayout_2->setContentsMargins(0, 0, 0, 0);
    // The rows keep to the top; the room below them stays empty.
    gridLayout_2->setAlignment(Qt::AlignTop);
    scrollArea->setWidget(rowsWidget);
    gridLayout->addWidget(scrollArea, 3, 1, 1, 1);
    QWidget* c = rowsWidget;

    QString setup_header = "<font color=#ffffff > Setup Information";
    for (int i = 0; i < 33; ++i) setup_header += "&nbsp;";
    setup_header += "</font>";

    // A wrapped row shows its whole text on as many lines as it needs (the verdict may
    // name several reasons); the rows scroll when they need more than the window's height.
    enum Kind { header, field, table, wrapped };
    const struct {
        QLabel** member;
        Kind kind;
        const char* text;
    } rows[] = {
        {&info1, header, nullptr},
        {&info1a, field, "<font color=#0000ff > Device Setup</font>"},
        {&info11, field, "<font color=#0000ff > Operation Mode </font>"},
        {&info, header, "<font color=#ffffff > Data Information&nbsp;</font>"},
        {&info2, field, "<font color=#0000ff > Selected Frequency </font>"},
        {&info6, field, "<font color=#0000ff > Frequency Value </font>"},
        {&info3, field, "<font color=#0000ff > Start Frequency </font>"},
        {&info4, field, "<font color=#0000ff > Stop Frequency </font>"},
        {&info4a, field, "<font color=#0000ff > Frequency Range </font>"},
        {&info5, field, "<font color=#0000ff > Sample Rate </font>"},
        {&info7, field, "<font color=#0000ff > Sample Number </font>"},
        {&inforef, header, "<font color=#ffffff > Reference Settings </font>"},
        {&inforef1, field, UiTexts::ref_frequency},
        {&inforef2, field, UiTexts::ref_dissipation},
        {&l8, header, "<font color=#ffffff > Current Data </font>"},
        {&lovertones, table, ""},
        {&lstability, table, ""},
        {&l7, field, "<font color=#0000ff >  Resonance Frequency </font>"},
        {&l6, field, "<font color=#0000ff > Dissipation  </font>"},
        {&l6a, field, "<font color=#0000ff >  Temperature </font>"},
        {&lfilm, header, "<font color=#ffffff > Film against the Reference </font>"},
        {&lmass, field, "<font color=#0000ff > Areal Mass </font>-"},
        {&lthickness, field, "<font color=#0000ff > Thickness </font>-"},
        {&ltotal, field, "<font color=#0000ff > Total Mass </font>-"},
        {&lsauerbrey, wrapped, "<font color=#000000 > Sauerbrey: </font>-"},
        {&lviscoelastic, table, ""},
        {&lliquidf, field, "<font color=#0000ff > Liquid: \u0394f </font>-"},
        {&lliquidd, field, "<font color=#0000ff > Liquid: \u0394D </font>-"},
        {&lweb, header, "<font color=#ffffff > Info from Lunaro Website </font>"},
        {&lweb2, field, "<font color=#0000ff > Checking your internet connection </font>"},
        {&lweb3, field, "<font color=#0000ff > Software update status </font>"},
    };
    int row = 0;
    for (const auto& r : rows) {
        const QString text = r.text ? QString::fromUtf8(r.text) : setup_header;
        *r.member = r.kind == header  ? header_label(c, text)
                    : r.kind == field ? field_label(c, text)
                    : r.kind == table ? rich_label<TableLabel>(c, text)
                                      : rich_label(c, text);  // lines of its own, never elided
        if (r.kind == table || r.kind == wrapped) (*r.member)->setStyleSheet(UiTexts::field_style);
        if (r.kind == wrapped) (*r.member)->setWordWrap(true);
        gridLayout_2->addWidget(*r.member, row++, 0);
    }
    // The film section appears with a run's reference (MainWindow::_show_film).
    for (QLabel* optional : {lfilm, lmass, lthickness, ltotal, lsauerbrey, lliquidf, lliquidd})
        optional->hide();

    // Shown during a run of several overtones, in the window's font.
    lovertones->hide();
    lovertones->setWordWrap(true);
    lovertones->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    lovertones->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The viscoelastic film, once a run that solves it has a combined row (FilmSolutionPanel).
    lviscoelastic->hide();
    lviscoelastic->setWordWrap(true);
    // The baseline's stability, once a run has a combined row (StabilityPanel).
    lstability->hide();
    lstability->setWordWrap(true);

    // The rows fit above the control window (the window is about 520 pixels high there)
    // only with little space between them.
    gridLayout_2->setVerticalSpacing(2);
    gridLayout->setContentsMargins(6, 6, 6, 6);

    pButton_Download = named(new QPushButton(c), "pButton_download");
    pButton_Download->setIcon(icon_from_pixmap(UiTexts::download_icon));
    pButton_Download->setFixedWidth(145);
    pButton_Download->setEnabled(false);
    gridLayout_2->addWidget(pButton_Download, row, 0, 1, 1, Qt::AlignRight);

    window->setCentralWidget(centralwidget);
    retranslateUi(window);
    // Opens wide enough for the longest status texts ("Checking your internet connection
    // OFFLINE", "Offline, unable to check") and for the tables of five harmonics under a
    // loaded crystal with the scroll bar beside them; no wider, so that on a 1366-pixel
    // screen it still fits beside the control window. Its height is the placement's.
    window->resize(372, 518);
}

void Ui_Info::retranslateUi(QMainWindow* window) {
    const char* context = "MainWindow3";
    window->setWindowTitle(tr(context, "Information GUI"));
    window->setWindowIcon(QIcon(UiTexts::window_icon));
    pButton_Download->setText(tr(context, " Download zip file"));
}
