#pragma once
// Layouts of the three windows. Each class builds every widget of its window with its
// place, initial text, style and size; the widgets carry no behaviour of their own: the
// controller fills, enables and connects them.

// Like generated layout headers, this one brings in the widget classes, so that every
// user of the members can call them.
#include <qcustomplot.h>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>

// Label texts and styles that more than one part of the program writes.
struct UiTexts {
    static constexpr const char* header_style = "background: #008EC0; padding: 1px;";
    // Header labels are one line high with their padding, and never less than 15 pixels;
    // a fixed smaller height would cut the descenders.
    static int header_height(const QFont& font) {
        return std::max(15, QFontMetrics(font).height() + 2);
    }
    static constexpr const char* field_style =
        "background: white; padding: 1px; border: 1px solid #cccccc";
    static constexpr const char* progress_style =
        "QProgressBar {border: 0.5px solid grey; border-radius: 1px; text-align: center;} "
        "QProgressBar::chunk {background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, "
        "y2:1, stop:0 rgba(182, 182, 182, 200), stop:1 rgba(209, 209, 209, 200));}";

    static constexpr const char* infobar = "<font color=#0000ff > Infobar </font>";
    static constexpr const char* ref_frequency = "<font color=#0000ff > Ref. Frequency </font>";
    static constexpr const char* ref_dissipation = "<font color=#0000ff > Ref. Dissipation </font>";
    static constexpr const char* physics_button = "Constants\u2026";

    // Image files, looked up in the working directory, then where the program's data is
    // installed (ImageFiles); a missing one leaves the icon empty.
    static constexpr const char* window_icon = "images:favicon.ico";
    static constexpr const char* start_icon = "images:start_icon.ico";
    static constexpr const char* stop_icon = "images:stop_icon.ico";
    static constexpr const char* clear_icon = "images:clear_icon.ico";
    static constexpr const char* download_icon = "images:download_icon.ico";
    static constexpr const char* logo = "images:lunaro-logo.png";
};

// Setup/Control window.
class Ui_Controls {
  public:
    QWidget* centralwidget = nullptr;
    QGridLayout* gridLayout = nullptr;
    QGridLayout* Layout_controls = nullptr;

    QLabel* infobar = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* l0 = nullptr;
    QLabel* l1 = nullptr;
    QLabel* l5 = nullptr;
    QLabel* l = nullptr;
    QLabel* lg = nullptr;
    QComboBox* cBox_Source = nullptr;
    QComboBox* cBox_Port = nullptr;
    QSpinBox* sBox_Samples = nullptr;
    QPushButton* pButton_Clear = nullptr;
    QPushButton* pButton_Start = nullptr;
    QLabel* lmail = nullptr;
    QLabel* l2 = nullptr;
    QLabel* infosave = nullptr;
    QPushButton* pButton_Reference = nullptr;
    QPushButton* pButton_Physics = nullptr;  // opens the physical constants dialog
    QPushButton* pButton_Stop = nullptr;
    QLabel* l4 = nullptr;
    QComboBox* cBox_Speed = nullptr;
    QCheckBox* chBox_export = nullptr;
    QLabel* infostatus = nullptr;
    QLabel* l3 = nullptr;
    // Event markers: the text typed and the button (Ctrl+M) that adds it to the run.
    QLineEdit* lEdit_Marker = nullptr;
    QPushButton* pButton_Marker = nullptr;
    QPushButton* pButton_Overtones = nullptr;  // several overtones at once

    void setupUi(QMainWindow* window);
    void retranslateUi(QMainWindow* window);
};

// Real-Time Plot window. `plt` and `pltB` are the two plotting areas. They are plotting
// widgets, not frames: the styled-panel frame of line width 0 that such an area would
// carry paints nothing, so only its visible effect (no border) is kept, through the
// style sheet.
class Ui_Plots {
  public:
    QWidget* centralwidget = nullptr;
    QGridLayout* gridLayout = nullptr;
    QGridLayout* Layout_graphs = nullptr;

    QLabel* label = nullptr;
    QCustomPlot* plt = nullptr;
    QCustomPlot* pltB = nullptr;
    // The lower area's tabs: the history plot, and beside it the ΔD–Δf/n fingerprint
    // (`pltF`) of a run of several overtones; the tab bar shows only during such a run.
    QTabWidget* lowerTabs = nullptr;
    QCustomPlot* pltF = nullptr;

    void setupUi(QMainWindow* window);
    void retranslateUi(QMainWindow* window);
};

// Information window.
class Ui_Info {
  public:
    QWidget* centralwidget = nullptr;
    QGridLayout* gridLayout = nullptr;
    // The rows scroll inside the window: gridLayout_2 is the layout of rowsWidget.
    QScrollArea* scrollArea = nullptr;
    QWidget* rowsWidget = nullptr;
    QGridLayout* gridLayout_2 = nullptr;

    QLabel* info1 = nullptr;
    QLabel* info1a = nullptr;
    QLabel* info11 = nullptr;
    QLabel* info = nullptr;
    QLabel* info2 = nullptr;
    QLabel* info6 = nullptr;
    QLabel* info3 = nullptr;
    QLabel* info4 = nullptr;
    QLabel* info4a = nullptr;
    QLabel* info5 = nullptr;
    QLabel* info7 = nullptr;
    QLabel* inforef = nullptr;
    QLabel* inforef1 = nullptr;
    QLabel* inforef2 = nullptr;
    QLabel* l8 = nullptr;
    // The table of a run that tracks several overtones, in place of l7 and l6.
    QLabel* lovertones = nullptr;
    QLabel* lstability = nullptr;
    QLabel* l7 = nullptr;
    QLabel* l6 = nullptr;
    QLabel* l6a = nullptr;
    // The film against the reference (Sauerbrey) and, with a liquid set, the liquid's
    // expected shifts; the total mass and liquid rows show only when the user gave them.
    QLabel* lfilm = nullptr;
    QLabel* lmass = nullptr;
    QLabel* lthickness = nullptr;
    QLabel* ltotal = nullptr;
    QLabel* lsauerbrey = nullptr;
    QLabel* lviscoelastic = nullptr;
    QLabel* lliquidf = nullptr;
    QLabel* lliquidd = nullptr;
    QLabel* lweb = nullptr;
    QLabel* lweb2 = nullptr;
    QLabel* lweb3 = nullptr;
    QPushButton* pButton_Download = nullptr;

    void setupUi(QMainWindow* window);
    void retranslateUi(QMainWindow* window);
};
