/*
 * Builds the application's control, plot and information windows and compares each widget with
 * tables of expected cell, text, style sheet, height and object name. The layout tests describe a
 * window as rows of expectations, which check_table compares with the live grid, while check_frame
 * covers the outer structure of the control and plot windows. The remaining tests exercise
 * behaviour: long texts, resizing, fonts, translation contexts, images, and closing inside a real
 * event loop. Font, translator and quit-on-last-window settings belong to the whole application,
 * so the order in which a test sets them and builds its windows matters.
 */
#include "common/constants.h"
#include "popUpRecorder.h"
#include "test_support.h"
#include "ui/appWindows.h"
#include "ui/elidingButton.h"
#include "ui/elidingComboBox.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QTranslator>
#include <set>

#include <filesystem>
#include <string>

namespace {

// Style sheets are compared as plain strings, not by their effect, so a changed space or semicolon
// in a window's style has to be repeated here exactly.
const QString header_style = "background: #008EC0; padding: 1px;";
const QString field_style = "background: white; padding: 1px; border: 1px solid #cccccc";
const QString site = Constants::web_site;

// One widget of a layout table: where it sits and how it looks when built.
struct Expected {
    // Only used to label failures through SCOPED_TRACE. The tables fill this struct by position,
    // so reordering its fields silently changes what the numbers in every row mean.
    const char* member;
    QWidget* widget;
    int row, column, row_span, column_span;
    QString text;         // label text or button text
    QString style;        // style sheet
    int fixed_height;     // 0: none; else fixed at one line of text, and never below this
    QString object_name;  // empty for the labels
};

// Widgets that are neither labels nor buttons, such as combo boxes, spin boxes, the progress bar
// and the tabs, give an empty string. Their table rows therefore carry an empty text, which says
// nothing about what they display; other tests check that through the widget's own methods.
QString text_of(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    return {};
}

// A header's one line, descenders included, fits between its paddings of one pixel.
void expect_whole_line(QWidget* header) {
    // The 2 is the top and bottom padding of header_style, one pixel each: a font 15 pixels high
    // needs a header of at least 17. The minimum height is read because it is already set on a
    // window that was never shown, when no layout has given the label its real height yet.
    EXPECT_GE(header->minimumHeight(), QFontMetrics(header->font()).height() + 2);
}

// The grid item holding `widget`: the widget itself, or a row of widgets that shares a cell.
int grid_item_of(QGridLayout* grid, QWidget* widget) {
    // indexOf only finds direct items of the grid. A widget inside a nested row layout gives -1
    // here and is looked for one level down, where the index of the row layout stands for the
    // widget.
    const int index = grid->indexOf(widget);
    if (index >= 0) return index;
    for (int i = 0; i < grid->count(); ++i)
        if (QLayout* row = grid->itemAt(i)->layout(); row && row->indexOf(widget) >= 0) return i;
    // Found neither directly nor in a nested row. check_table turns this into a failure with its
    // check that the index is at least 0.
    return -1;
}

// Checks both directions: each table row must match its widget, and the grid may hold nothing that
// the table leaves out. The ASSERT macros return from this function only, so after a fatal failure
// here the calling test still runs its remaining checks.
void check_table(QGridLayout* grid, const std::vector<Expected>& table) {
    // A set, because widgets in one row layout share a single grid item. The control table has 26
    // rows, in which two pairs name the same cell; with each pair held by one row layout, the grid
    // must count 24 items. A widget added to a grid without a table row makes the counts differ.
    std::set<int> items;
    for (const Expected& e : table) items.insert(grid_item_of(grid, e.widget));
    ASSERT_EQ(grid->count(), static_cast<int>(items.size()));
    for (const Expected& e : table) {
        SCOPED_TRACE(e.member);
        ASSERT_NE(e.widget, nullptr);
        const int index = grid_item_of(grid, e.widget);
        ASSERT_GE(index, 0);
        int row, column, row_span, column_span;
        grid->getItemPosition(index, &row, &column, &row_span, &column_span);
        EXPECT_EQ(row, e.row);
        EXPECT_EQ(column, e.column);
        EXPECT_EQ(row_span, e.row_span);
        EXPECT_EQ(column_span, e.column_span);
        EXPECT_EQ(text_of(e.widget), e.text);
        EXPECT_EQ(e.widget->styleSheet(), e.style);
        EXPECT_EQ(e.widget->objectName(), e.object_name);
        // Equal minimum and maximum mean a fixed height. The table value is only a floor, since
        // the real height follows the font: 15 in the table still passes when a larger font makes
        // the header 25 pixels high.
        if (e.fixed_height) {
            EXPECT_EQ(e.widget->minimumHeight(), e.widget->maximumHeight());
            EXPECT_GE(e.widget->minimumHeight(), e.fixed_height);
            expect_whole_line(e.widget);
        } else {
            // Guards against a height fixed by mistake. A widget left alone keeps Qt's small
            // minimum and very large maximum, which differ.
            EXPECT_NE(e.widget->minimumHeight(), e.widget->maximumHeight());
        }
        // Labels with text must be set to rich text explicitly; Qt's default format guesses from
        // the content and would fail here. Labels that start empty are exempt.
        auto* label = qobject_cast<QLabel*>(e.widget);
        if (label && !e.text.isEmpty()) {
            EXPECT_EQ(label->textFormat(), Qt::RichText);
        }
    }
}

// The frame every window shares: central widget, outer grid, inner grid as its only item.
void check_frame(QMainWindow& window, QGridLayout* outer, QGridLayout* inner,
                 const char* inner_name, int row, int column) {
    // Fatal, because the following lines dereference the central widget. The count check further
    // down is fatal for the same reason: itemAt(0) returns null on an empty grid.
    ASSERT_NE(window.centralWidget(), nullptr);
    EXPECT_EQ(window.centralWidget()->objectName(), "centralwidget");
    EXPECT_EQ(window.centralWidget()->layout(), outer);
    EXPECT_EQ(outer->objectName(), "gridLayout");
    ASSERT_EQ(outer->count(), 1);
    // Expects the single item to be a nested layout. The information window puts a scroll area
    // there instead, so its test repeats these checks by hand rather than calling this function.
    EXPECT_EQ(outer->itemAt(0)->layout(), inner);
    int r, c, rs, cs;
    outer->getItemPosition(0, &r, &c, &rs, &cs);
    EXPECT_EQ(r, row);
    EXPECT_EQ(c, column);
    EXPECT_EQ(inner->objectName(), inner_name);
}

// Both arguments are filled in one pass, so a percent sign followed by a digit in the text would
// not be replaced again. The space before the closing bracket of the tag is part of the expected
// string, as are any spaces at the ends of the text.
QString font(const char* colour, const char* text) {
    return QString("<font color=%1 >%2</font>").arg(colour, text);
}

}  // namespace

TEST(ControlsLayout, WidgetsSitInTheirCellsWithTheirTextsAndStyles) {
    // The window is built but not shown, so what follows checks the state its constructor leaves
    // behind.
    ControlsWindow window;
    Ui_Controls& ui = window.ui1;
    EXPECT_EQ(window.objectName(), "MainWindow1");
    EXPECT_EQ(window.minimumSize(), QSize(980, 150));
    EXPECT_EQ(window.size(), QSize(980, 150));
    EXPECT_EQ(window.windowTitle(), " Real-Time Lunaro GUI - 2.1 - Setup/Control GUI");
    check_frame(window, ui.gridLayout, ui.Layout_controls, "Layout_controls", 7, 1);

    const QString userguide = "<a href=\"" + site +
                              "/shared/k-5/Lunaro_K-5-userguide-v2.0.pdf\"> "
                              "<font color=#008EC0 >User Guide</font>";
    // The marker %1 occurs twice, and one arg call replaces both, so the link target and the
    // visible text always carry the same address.
    const QString mail =
        QString("<a href=\"mailto:%1\"> <font color=#008EC0 >%1</font>").arg(Constants::web_email);
    const QString web = "<a href=\"" + site +
                        "/lunaro-k-5-software\"> <font size=4 color=#008EC0 >" +
                        Constants::web_domain + "</font>";
    // The progress bar's expected style is read from the bar itself, so its row only checks the
    // rest; ControlsStartEmptyWithTheirRangesAndProgressStyle compares the style with a literal.
    // Rows that repeat a cell, such as row 3, column 0, name widgets that share it.
    const std::vector<Expected> table = {
        {"infobar", ui.infobar, 0, 0, 1, 5, "<font color=#0000ff > Infobar </font>", field_style, 0,
         ""},
        {"progressBar", ui.progressBar, 0, 5, 1, 1, "", ui.progressBar->styleSheet(), 0,
         "progressBar"},
        {"l0", ui.l0, 1, 0, 1, 1, "<font color=#ffffff >Operation Mode</font> </a>", header_style,
         15, ""},
        {"l1", ui.l1, 1, 1, 1, 1, font("#ffffff", " Serial COM Port "), header_style, 15, ""},
        {"l5", ui.l5, 1, 2, 1, 1, font("#ffffff", " Samples Number / History Buffer Size "),
         header_style, 15, ""},
        {"l", ui.l, 1, 3, 1, 2, font("#ffffff", " Control Buttons "), header_style, 15, ""},
        {"lg", ui.lg, 1, 5, 1, 1, userguide, "", 0, ""},
        {"cBox_Source", ui.cBox_Source, 2, 0, 1, 1, "", "", 0, "cBox_Source"},
        {"cBox_Port", ui.cBox_Port, 2, 1, 1, 1, "", "", 0, "cBox_Port"},
        {"sBox_Samples", ui.sBox_Samples, 2, 2, 1, 1, "", "", 0, "sBox_Samples"},
        {"pButton_Clear", ui.pButton_Clear, 2, 3, 1, 1, "Clear Plots", "", 0, "pButton_Clear"},
        {"pButton_Start", ui.pButton_Start, 2, 4, 1, 1, "START", "", 0, "pButton_Start"},
        {"lmail", ui.lmail, 2, 5, 1, 1, mail, "", 0, ""},
        {"l2", ui.l2, 3, 1, 1, 1, font("#ffffff", " Resonance Frequency / Quartz Sensor "),
         header_style, 15, ""},
        {"infosave", ui.infosave, 3, 2, 1, 1, font("#ffffff", " Save file "), header_style, 15, ""},
        {"pButton_Reference", ui.pButton_Reference, 3, 3, 1, 1, "Set/Reset Reference", "", 0,
         "pButton_Reference"},
        {"pButton_Physics", ui.pButton_Physics, 4, 0, 1, 1, "Constants\u2026", "", 0,
         "pButton_Physics"},
        {"pButton_Stop", ui.pButton_Stop, 3, 4, 1, 1, " STOP", "", 0, "pButton_Stop"},
        {"l4", ui.l4, 3, 5, 1, 1, web, "", 0, ""},
        {"cBox_Speed", ui.cBox_Speed, 4, 1, 1, 1, "", "", 0, "cBox_Speed"},
        {"chBox_export", ui.chBox_export, 4, 2, 1, 1, "Txt Export Sweep File", "", 0,
         "chBox_export"},
        {"infostatus", ui.infostatus, 4, 3, 1, 2,
         "<font color=#000000 > Program Status standby </font>", field_style, 0, ""},
        {"l3", ui.l3, 4, 5, 1, 1, "", "", 0, ""},
        {"lEdit_Marker", ui.lEdit_Marker, 3, 0, 1, 1, "", "", 0, "lEdit_Marker"},
        {"pButton_Marker", ui.pButton_Marker, 3, 0, 1, 1, "Add marker", "", 0, "pButton_Marker"},
        {"pButton_Overtones", ui.pButton_Overtones, 4, 0, 1, 1, "Overtones\u2026", "", 0,
         "pButton_Overtones"},
    };
    check_table(ui.Layout_controls, table);
    EXPECT_EQ(ui.lEdit_Marker->placeholderText(), "Event marker text");
    EXPECT_EQ(ui.pButton_Marker->shortcut(), QKeySequence("Ctrl+M"));
    EXPECT_EQ(ui.pButton_Marker->toolTip(), "Add the typed text as an event marker (Ctrl+M)");
    // Off until a measurement runs.
    EXPECT_FALSE(ui.lEdit_Marker->isEnabled());
    EXPECT_FALSE(ui.pButton_Marker->isEnabled());

    // Tests one flag, since an alignment can also carry a vertical part that is left open here.
    // The status label below must match exactly, centred in both directions.
    for (QLabel* right : {ui.lg, ui.lmail, ui.l4, ui.l3})
        EXPECT_TRUE(right->alignment() & Qt::AlignRight);
    EXPECT_EQ(ui.infostatus->alignment(), Qt::AlignCenter);
    // Columns 1 to 4 share spare width equally, while the outer columns, with stretch 0, take none
    // as long as the others can grow.
    const int stretch[] = {0, 2, 2, 2, 2, 0};
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(ui.Layout_controls->columnStretch(column), stretch[column]) << column;
}

// Long texts in the lists and on the overtones button (every harmonic chosen) are cut with
// an ellipsis, and move no control of the window.
TEST(ControlsLayout, LongChoicesAreElidedAndMoveNothing) {
    ControlsWindow window;
    Ui_Controls& ui = window.ui1;
    window.show();
    // Captures every position at one moment so that two states can be compared with a single
    // equality. It works only on a shown window, where the layout has real sizes to hand out.
    const auto geometries = [&] {
        // Changing a text or adding an item merely marks the layout as outdated, and Qt redoes it
        // later from the event loop. Forcing it now makes the second capture show any movement;
        // without this the old positions would compare equal and hide it.
        window.centralWidget()->layout()->activate();
        std::vector<QRect> g;
        for (int i = 0; i < ui.Layout_controls->count(); ++i)
            if (QWidget* w = ui.Layout_controls->itemAt(i)->widget()) g.push_back(w->geometry());
        // An item holding a row layout returns null from widget() and is skipped by the loop, so
        // the overtones button is added by hand.
        g.push_back(ui.pButton_Overtones->geometry());
        return g;
    };
    const std::vector<QRect> before = geometries();
    ui.pButton_Overtones->setText("Overtones n = 1, 3, 5, 7, 9 (N = 50)");
    // The list is empty until now, so its first item becomes the current one and the long text is
    // what the closed box has to show. The speed list works the same way.
    ui.cBox_Port->addItem("SIMULATED-K5 on a port with a very long name indeed");
    ui.cBox_Speed->addItem("@10MHz_QCM, a crystal type named at great length");
    EXPECT_EQ(geometries(), before);
    // static_cast checks nothing at run time: it relies on the window having created an
    // ElidingButton behind this pointer. The same holds for the ElidingComboBox casts below.
    const auto* button = static_cast<ElidingButton*>(ui.pButton_Overtones);
    EXPECT_TRUE(button->shown_text().endsWith(QChar(0x2026))) << button->shown_text().toStdString();
    for (QComboBox* list : {ui.cBox_Port, ui.cBox_Speed}) {
        const auto* eliding = static_cast<ElidingComboBox*>(list);
        EXPECT_TRUE(eliding->elided());
        EXPECT_TRUE(eliding->shown_text().endsWith(QChar(0x2026)))
            << eliding->shown_text().toStdString();
    }
}

// The marker field and button read well from the window's smallest size to a large one:
// they keep at least the room they ask for, the button's text fits, and neither overlaps
// another widget of the window.
TEST(ControlsLayout, MarkerControlsKeepTheirRoomAtEverySize) {
    ControlsWindow window;
    Ui_Controls& ui = window.ui1;
    window.show();
    // Takes the larger value in each direction, because the contents can need more than the fixed
    // minimum: a minimum of 980 x 150 and a hint of 1010 x 140 give 1010 x 150.
    const QSize smallest = window.minimumSize().expandedTo(window.minimumSizeHint());
    for (const QSize size : {smallest, QSize(1900, 400)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        window.resize(size);
        window.centralWidget()->layout()->activate();
        for (QWidget* w :
             {static_cast<QWidget*>(ui.lEdit_Marker), static_cast<QWidget*>(ui.pButton_Marker)}) {
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_GE(w->width(), w->minimumSizeHint().width());
            EXPECT_GE(w->height(), w->minimumSizeHint().height());
            EXPECT_TRUE(window.centralWidget()->rect().contains(w->geometry()));
            // The rectangles can be compared directly because widgets in nested layouts are still
            // children of the central widget and share its coordinates. Items that hold a row
            // layout have no widget of their own, hence the null test.
            for (int i = 0; i < ui.Layout_controls->count(); ++i) {
                QWidget* other = ui.Layout_controls->itemAt(i)->widget();
                if (other && other != w) {
                    EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                        << other->objectName().toStdString();
                }
            }
        }
        EXPECT_GE(ui.pButton_Marker->width(),
                  ui.pButton_Marker->fontMetrics().horizontalAdvance(ui.pButton_Marker->text()));
        // Wide enough to read what is typed: the placeholder fits.
        EXPECT_GE(ui.lEdit_Marker->width(), ui.lEdit_Marker->fontMetrics().horizontalAdvance(
                                                ui.lEdit_Marker->placeholderText()));
    }
}

TEST(WindowLayout, HeaderLabelsGrowWithTheFont) {
    // The application font is shared by every later test, so it is kept here and put back at the
    // end. The checks in the loop are non-fatal, so a failing header does not skip the restore.
    const QFont usual = QApplication::font();
    for (int points : {8, 14, 20}) {
        SCOPED_TRACE(points);
        QFont font = usual;
        font.setPointSize(points);
        QApplication::setFont(font);
        // Built after the font is set, so each round checks the heights chosen at construction
        // under that font, not how an open window reacts to a change.
        ControlsWindow controls;
        InfoWindow info;
        for (QLabel* header :
             {controls.ui1.l0, controls.ui1.l1, controls.ui1.l5, controls.ui1.l, controls.ui1.l2,
              controls.ui1.infosave, info.ui3.info1, info.ui3.info, info.ui3.inforef, info.ui3.l8,
              info.ui3.lfilm, info.ui3.lweb})
            expect_whole_line(header);
    }
    QApplication::setFont(usual);
}

TEST(ControlsLayout, ControlsStartEmptyWithTheirRangesAndProgressStyle) {
    ControlsWindow window;
    Ui_Controls& ui = window.ui1;
    EXPECT_EQ(ui.progressBar->value(), 0);
    EXPECT_EQ(ui.progressBar->minimum(), 0);
    EXPECT_EQ(ui.progressBar->maximum(), 100);
    EXPECT_EQ(
        ui.progressBar->styleSheet(),
        "QProgressBar {border: 0.5px solid grey; border-radius: 1px; text-align: center;} "
        "QProgressBar::chunk {background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, "
        "y2:1, stop:0 rgba(182, 182, 182, 200), stop:1 rgba(209, 209, 209, 200));}");
    for (QComboBox* box : {ui.cBox_Source, ui.cBox_Port, ui.cBox_Speed}) EXPECT_EQ(box->count(), 0);
    EXPECT_FALSE(ui.cBox_Port->isEditable());
    EXPECT_FALSE(ui.cBox_Speed->isEditable());
    EXPECT_EQ(ui.sBox_Samples->minimum(), 1);
    EXPECT_EQ(ui.sBox_Samples->maximum(), 100000);
    EXPECT_EQ(ui.sBox_Samples->value(), 500);
    EXPECT_EQ(ui.sBox_Samples->suffix(), " / 180 min");
    EXPECT_EQ(ui.sBox_Samples->prefix(), "");
    // The displayed text is prefix, value and suffix joined, here an empty prefix, 500 and the
    // suffix with its leading space.
    EXPECT_EQ(ui.sBox_Samples->text(), "500 / 180 min");
    // Values out of range are clamped to the nearest limit rather than refused: 0 becomes 1, and
    // 100001 becomes 100000.
    ui.sBox_Samples->setValue(0);
    EXPECT_EQ(ui.sBox_Samples->value(), 1);
    ui.sBox_Samples->setValue(100001);
    EXPECT_EQ(ui.sBox_Samples->value(), 100000);
    EXPECT_FALSE(ui.chBox_export->isChecked());
    EXPECT_TRUE(ui.chBox_export->isEnabled());
    EXPECT_TRUE(ui.pButton_Reference->icon().isNull());
}

TEST(PlotsLayout, LinkCaptionAndTwoBorderlessPlotAreas) {
    PlotsWindow window;
    Ui_Plots& ui = window.ui2;
    EXPECT_EQ(window.objectName(), "MainWindow2");
    EXPECT_EQ(window.minimumSize(), QSize(705, 518));
    EXPECT_EQ(window.windowTitle(), "LUNARO K-5 - Real-Time Plot GUI 2.1");
    check_frame(window, ui.gridLayout, ui.Layout_graphs, "Layout_graphs", 3, 1);

    // Only the start and end of the caption are pinned down. The table below takes the caption's
    // own text as expected, so its row really checks the cell, style and text format.
    const QString caption = ui.label->text();
    EXPECT_TRUE(caption.startsWith("<a href=\"" + site + "/\"><font color=#000000 >"))
        << caption.toStdString();
    EXPECT_TRUE(caption.endsWith(" </a>"));
    const std::vector<Expected> table = {
        {"label", ui.label, 0, 0, 1, 1, caption, "", 0, ""},
        {"plt", ui.plt, 1, 0, 1, 1, "", "border: 0px;", 0, "plt"},
        {"lowerTabs", ui.lowerTabs, 2, 0, 1, 1, "", "", 0, "lowerTabs"},
    };
    check_table(ui.Layout_graphs, table);
    // The lower area's tabs: the history plot first and shown, the fingerprint beside it;
    // the bar only during a run of several overtones.
    ASSERT_EQ(ui.lowerTabs->count(), 2);
    EXPECT_EQ(ui.lowerTabs->widget(0), ui.pltB);
    EXPECT_EQ(ui.lowerTabs->widget(1), ui.pltF);
    EXPECT_EQ(ui.lowerTabs->currentWidget(), ui.pltB);
    // isHidden reads the explicit hide flag, which is meaningful although the window was never
    // shown; isVisible would be false for every widget here.
    EXPECT_TRUE(ui.lowerTabs->tabBar()->isHidden());
    EXPECT_EQ(ui.lowerTabs->tabText(1), QString::fromUtf8("\u0394D\u2013\u0394f/n"));
    // The two lower plots live in the tab widget, not in the grid, so check_table cannot reach
    // them and their style is checked here.
    for (QCustomPlot* area : {ui.plt, ui.pltB, ui.pltF}) {
        SCOPED_TRACE(area->objectName().toStdString());
        EXPECT_FALSE(area->autoFillBackground());
        EXPECT_EQ(area->styleSheet(), "border: 0px;");
    }
    EXPECT_EQ(ui.pltB->objectName(), "pltB");
    EXPECT_EQ(ui.pltF->objectName(), "pltF");
}

TEST(InfoLayout, OneColumnOfCaptionsAndTheDisabledDownloadButton) {
    InfoWindow window;
    Ui_Info& ui = window.ui3;
    EXPECT_EQ(window.objectName(), "");
    EXPECT_EQ(window.minimumSize(), QSize(268, 518));
    EXPECT_EQ(window.windowTitle(), "Information GUI");
    // The rows scroll: the outer grid's only item is the scroll area that holds them.
    ASSERT_NE(window.centralWidget(), nullptr);
    EXPECT_EQ(window.centralWidget()->objectName(), "centralwidget");
    EXPECT_EQ(window.centralWidget()->layout(), ui.gridLayout);
    EXPECT_EQ(ui.gridLayout->objectName(), "gridLayout");
    ASSERT_EQ(ui.gridLayout->count(), 1);
    // Reads widget() where check_frame reads layout(), because a scroll area sits between the
    // outer grid and the grid of rows.
    EXPECT_EQ(ui.gridLayout->itemAt(0)->widget(), ui.scrollArea);
    int at_row = 0, at_column = 0, rows_spanned = 0, columns_spanned = 0;
    ui.gridLayout->getItemPosition(0, &at_row, &at_column, &rows_spanned, &columns_spanned);
    EXPECT_EQ(at_row, 3);
    EXPECT_EQ(at_column, 1);
    EXPECT_EQ(ui.scrollArea->widget(), ui.rowsWidget);
    EXPECT_EQ(ui.rowsWidget->layout(), ui.gridLayout_2);
    EXPECT_EQ(ui.gridLayout_2->objectName(), "gridLayout_2");

    // Non-breaking spaces, since rich text collapses a run of ordinary ones. The count of 33 is
    // part of the compared text.
    const QString setup_header =
        "<font color=#ffffff > Setup Information" + QString("&nbsp;").repeated(33) + "</font>";
    // The order here is the order on screen: the loop below numbers the entries from 0, so
    // inserting one shifts the expected row of all that follow. The header flag selects both the
    // style and the fixed height.
    const struct {
        const char* member;
        QLabel* label;
        bool header;
        QString text;
    } rows[] = {
        {"info1", ui.info1, true, setup_header},
        {"info1a", ui.info1a, false, "<font color=#0000ff > Device Setup</font>"},
        {"info11", ui.info11, false, font("#0000ff", " Operation Mode ")},
        {"info", ui.info, true, "<font color=#ffffff > Data Information&nbsp;</font>"},
        {"info2", ui.info2, false, font("#0000ff", " Selected Frequency ")},
        {"info6", ui.info6, false, font("#0000ff", " Frequency Value ")},
        {"info3", ui.info3, false, font("#0000ff", " Start Frequency ")},
        {"info4", ui.info4, false, font("#0000ff", " Stop Frequency ")},
        {"info4a", ui.info4a, false, font("#0000ff", " Frequency Range ")},
        {"info5", ui.info5, false, font("#0000ff", " Sample Rate ")},
        {"info7", ui.info7, false, font("#0000ff", " Sample Number ")},
        {"inforef", ui.inforef, true, font("#ffffff", " Reference Settings ")},
        {"inforef1", ui.inforef1, false, font("#0000ff", " Ref. Frequency ")},
        {"inforef2", ui.inforef2, false, font("#0000ff", " Ref. Dissipation ")},
        {"l8", ui.l8, true, font("#ffffff", " Current Data ")},
        {"lovertones", ui.lovertones, false, ""},
        {"lstability", ui.lstability, false, ""},
        {"l7", ui.l7, false, font("#0000ff", "  Resonance Frequency ")},
        {"l6", ui.l6, false, font("#0000ff", " Dissipation  ")},
        {"l6a", ui.l6a, false, font("#0000ff", "  Temperature ")},
        {"lfilm", ui.lfilm, true, font("#ffffff", " Film against the Reference ")},
        {"lmass", ui.lmass, false, font("#0000ff", " Areal Mass ") + "-"},
        {"lthickness", ui.lthickness, false, font("#0000ff", " Thickness ") + "-"},
        {"ltotal", ui.ltotal, false, font("#0000ff", " Total Mass ") + "-"},
        {"lsauerbrey", ui.lsauerbrey, false, font("#000000", " Sauerbrey: ") + "-"},
        {"lviscoelastic", ui.lviscoelastic, false, ""},
        {"lliquidf", ui.lliquidf, false, font("#0000ff", " Liquid: \u0394f ") + "-"},
        {"lliquidd", ui.lliquidd, false, font("#0000ff", " Liquid: \u0394D ") + "-"},
        {"lweb", ui.lweb, true, font("#ffffff", " Info from Lunaro Website ")},
        {"lweb2", ui.lweb2, false, font("#0000ff", " Checking your internet connection ")},
        {"lweb3", ui.lweb3, false, font("#0000ff", " Software update status ")},
    };
    std::vector<Expected> table;
    int row = 0;
    for (const auto& r : rows)
        table.push_back({r.member, r.label, row++, 0, 1, 1, r.text,
                         r.header ? header_style : field_style, r.header ? 15 : 0, ""});
    // The 31 labels fill rows 0 to 30, which puts the button in row 31. This number is written by
    // hand and has to grow when a label is added. The object name is compared case-sensitively and
    // differs from the member name in one letter.
    table.push_back({"pButton_Download", ui.pButton_Download, 31, 0, 1, 1, " Download zip file", "",
                     0, "pButton_download"});
    // Hidden widgets remain items of the grid, so the film rows are counted and checked here even
    // though they are not displayed.
    check_table(ui.gridLayout_2, table);
    // The film section waits for a run's reference: the window keeps the height that fits
    // beside the plots above the control window on a 1280 x 720 screen.
    for (QLabel* film : {ui.lfilm, ui.lmass, ui.lthickness, ui.lsauerbrey, ui.lviscoelastic,
                         ui.ltotal, ui.lliquidf, ui.lliquidd})
        EXPECT_TRUE(film->isHidden()) << film->text().toStdString();

    EXPECT_FALSE(ui.pButton_Download->isEnabled());
    // The overtone table is there only during a run of several overtones.
    EXPECT_FALSE(ui.lovertones->isVisibleTo(&window));
    EXPECT_EQ(ui.pButton_Download->minimumWidth(), 145);
    EXPECT_EQ(ui.pButton_Download->maximumWidth(), 145);
    const int index = ui.gridLayout_2->indexOf(ui.pButton_Download);
    // The alignment of a cell is stored in the layout item, not in the button, so it has to be
    // read through the grid.
    EXPECT_EQ(ui.gridLayout_2->itemAt(index)->alignment(), Qt::AlignRight);
}

// Every row of the information window shows its whole line as it opens, and still once the
// optional rows appear; the window keeps its height all along (the rows scroll instead), so
// that it never grows over the control window below it.
TEST(InfoLayout, NoRowIsCutAndTheWindowKeepsItsHeightWhenRowsAppear) {
    InfoWindow window;
    Ui_Info& ui = window.ui3;
    window.show();
    // Lets the show and resize events run first, so that the size recorded next is the settled one
    // that later rounds are compared with.
    QApplication::processEvents();
    const QSize opened = window.size();
    QList<QLabel*> optional = {ui.lfilm,      ui.lmass,    ui.lthickness, ui.ltotal,
                               ui.lsauerbrey, ui.lliquidf, ui.lliquidd,   ui.lovertones};
    // The label starts empty, so it gets a table with a heading and five overtones, which makes it
    // several lines tall and puts real pressure on the window's height.
    ui.lovertones->setText(
        "<table><tr><td>n</td></tr><tr><td>1</td></tr><tr><td>3</td></tr>"
        "<tr><td>5</td></tr><tr><td>7</td></tr><tr><td>9</td></tr></table>");
    // The last round hides the rows again, to show that the window also returns to, or stays at,
    // its opening size after they disappear.
    for (bool optional_rows : {false, true, false}) {
        SCOPED_TRACE(optional_rows ? "with the optional rows" : "without them");
        for (QLabel* row : optional) row->setVisible(optional_rows);
        QApplication::processEvents();
        ui.gridLayout->activate();
        ui.gridLayout_2->activate();
        EXPECT_EQ(window.size(), opened);
        for (QLabel* label : window.findChildren<QLabel*>()) {
            // A hidden label is not laid out, so its height would be left over from an earlier
            // state.
            if (label->isHidden()) continue;
            EXPECT_GE(label->height(), QFontMetrics(label->font()).height())
                << label->text().toStdString();
        }
    }
}

namespace {

// Marks every translated text with its context, to show which context each text uses.
class ContextMarker : public QTranslator {
  public:
    // A QTranslator without a loaded file reports itself as empty; installTranslator then returns
    // false and announces no language change. This one makes its texts in code, so it has to say
    // that it has some.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr,
                      int = -1) const override {
        // For the context MainWindow and the source START this gives [MainWindow]START. The
        // disambiguation and plural arguments are ignored.
        return QString("[%1]%2").arg(context, source);
    }
};

}  // namespace

TEST(WindowTexts, PassThroughTranslationWithTheWindowsContext) {
    ControlsWindow controls;
    PlotsWindow plots;
    InfoWindow info;
    ContextMarker marker;
    QCoreApplication::installTranslator(&marker);
    // The windows were built before the translator was installed, so their texts are still plain.
    // Calling retranslateUi sets every text anew while the marker is active.
    controls.ui1.retranslateUi(&controls);
    plots.ui2.retranslateUi(&plots);
    info.ui3.retranslateUi(&info);
    // The widgets keep the strings they were given, so the marker can go before the comparison,
    // and no later test sees marked texts.
    QCoreApplication::removeTranslator(&marker);

    // The context is not the window's object name: the control window is named MainWindow1 but
    // translates under MainWindow, and the information window has no name but uses MainWindow3.
    // Translation files look texts up by these contexts, so changing one loses its translations.
    const struct {
        QString shown, expected;
    } texts[] = {
        {controls.windowTitle(), "[MainWindow] Real-Time Lunaro GUI - 2.1 - Setup/Control GUI"},
        {controls.ui1.pButton_Start->text(), "[MainWindow]START"},
        {controls.ui1.pButton_Stop->text(), "[MainWindow] STOP"},
        {controls.ui1.pButton_Clear->text(), "[MainWindow]Clear Plots"},
        {controls.ui1.pButton_Reference->text(), "[MainWindow]Set/Reset Reference"},
        {controls.ui1.pButton_Physics->text(), "[MainWindow]Constants\u2026"},
        {controls.ui1.chBox_export->text(), "[MainWindow]Txt Export Sweep File"},
        {controls.ui1.sBox_Samples->suffix(), "[MainWindow] / 180 min"},
        {controls.ui1.sBox_Samples->prefix(), "[MainWindow]"},
        {controls.ui1.lEdit_Marker->placeholderText(), "[MainWindow]Event marker text"},
        {controls.ui1.pButton_Marker->text(), "[MainWindow]Add marker"},
        {controls.ui1.pButton_Marker->toolTip(),
         "[MainWindow]Add the typed text as an event marker (Ctrl+M)"},
        {plots.windowTitle(), "[MainWindow2]LUNARO K-5 - Real-Time Plot GUI 2.1"},
        {info.windowTitle(), "[MainWindow3]Information GUI"},
        {info.ui3.pButton_Download->text(), "[MainWindow3] Download zip file"},
    };
    for (const auto& t : texts) EXPECT_EQ(t.shown, t.expected);
}

TEST(WindowImages, IconsAndLogoComeFromTheWorkingDirectory) {
    // Declared before the windows, so it is destroyed after them. The images must be in place
    // before the windows are built, because the icons are checked straight after construction.
    testsupport::TempDir dir(true);
    for (const char* file : {"favicon.ico", "start_icon.ico", "stop_icon.ico", "clear_icon.ico",
                             "download_icon.ico", "lunaro-logo.png"})
        std::filesystem::copy_file(testsupport::source_dir() / "assets" / file, dir.path() / file);
    ControlsWindow controls;
    PlotsWindow plots;
    InfoWindow info;
    // The casts give the list one common element type, which the loop needs. The icon is asked for
    // a pixmap because an icon made from a file name is not null even when that file cannot be
    // read.
    for (QMainWindow* w : {static_cast<QMainWindow*>(&controls), static_cast<QMainWindow*>(&plots),
                           static_cast<QMainWindow*>(&info)})
        EXPECT_FALSE(w->windowIcon().pixmap(32, 32).isNull());
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(controls.ui1.pButton_Start),
                               static_cast<QAbstractButton*>(controls.ui1.pButton_Stop),
                               static_cast<QAbstractButton*>(controls.ui1.pButton_Clear),
                               static_cast<QAbstractButton*>(info.ui3.pButton_Download)})
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
    EXPECT_FALSE(controls.ui1.l3->pixmap(Qt::ReturnByValue).isNull());
}

TEST(WindowImages, MissingImagesLeaveWindowsWithoutIconsAndNothingReported) {
    testsupport::TempDir empty(true);
    // Installed before the windows are built, so that a message raised by their constructors would
    // be recorded too.
    PopUpRecorder boxes;
    ControlsWindow controls;
    InfoWindow info;
    EXPECT_TRUE(controls.windowIcon().pixmap(32, 32).isNull());
    EXPECT_TRUE(controls.ui1.pButton_Start->icon().isNull());
    EXPECT_TRUE(info.ui3.pButton_Download->icon().isNull());
    EXPECT_TRUE(controls.ui1.l3->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(controls.ui1.pButton_Start->text(), "START");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(WindowClose, PlotAndInformationWindowsStayOpen) {
    PlotsWindow plots;
    InfoWindow info;
    for (QMainWindow* w : {static_cast<QMainWindow*>(&plots), static_cast<QMainWindow*>(&info)}) {
        w->show();
        // close() returns false when the window refuses the close event, which is what keeps these
        // two windows open.
        EXPECT_FALSE(w->close());
        EXPECT_TRUE(w->isVisible());
    }
}

namespace {

// Closes the window inside a running event loop and tells whether that close asked the
// application to quit: the loop then ends with 0 before its next round, in which a call
// queued right after the close would end it with the sentinel instead. The queued call
// dies with `context` when it never ran.
int close_inside_event_loop(QMainWindow& window) {
    constexpr int not_quit = 7;
    QObject context;
    // Runs only once exec has started the loop. Closing earlier would prove nothing, because a
    // request to quit has no effect when no loop is running.
    QTimer::singleShot(0, &context, [&] {
        window.close();
        // Must be queued: a direct call to exit would overwrite the result of a quit just
        // requested by the close. After No the loop goes on, runs this call and returns 7; after
        // Yes it has already ended with 0.
        QMetaObject::invokeMethod(
            &context, [] { QCoreApplication::exit(not_quit); }, Qt::QueuedConnection);
    });
    return QCoreApplication::exec();
}

}  // namespace

TEST(WindowClose, ControlWindowAsksBeforeQuittingWithNoAsTheDefault) {
    // Otherwise Qt itself would quit when the last visible window closes, and the loop would
    // return 0 even if the control window had not asked for it.
    QApplication::setQuitOnLastWindowClosed(false);
    const struct {
        QMessageBox::StandardButton answer;
        bool running;
        bool visible_after;
        // 7 is the not_quit sentinel of close_inside_event_loop, written out here, so the two have
        // to change together.
        int loop_result;
        const char* question;
    } cases[] = {
        {QMessageBox::No, false, true, 7, "Are you sure you want to quit Lunaro application now?"},
        {QMessageBox::Yes, false, false, 0,
         "Are you sure you want to quit Lunaro application now?"},
        // During a run the question says that quitting stops it.
        {QMessageBox::No, true, true, 7,
         "A run is in progress: quitting stops it.\n"
         "Are you sure you want to quit Lunaro application now?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        ControlsWindow window;
        // The query keeps a reference to the current case, which outlives the window built in this
        // round, so it can still be called while the window closes.
        window.set_run_query([&] { return c.running; });
        window.show();
        // Supplies the answer to the question, so it must exist before the close begins. A fresh
        // one in each round keeps the count below to a single close.
        PopUpRecorder recorder(c.answer);
        EXPECT_EQ(close_inside_event_loop(window), c.loop_result);
        EXPECT_EQ(window.isVisible(), c.visible_after);
        // Fatal, because the next lines read the first entry. It also shows that one close asks
        // exactly once.
        ASSERT_EQ(recorder.shown.size(), 1u);
        EXPECT_EQ(recorder.shown[0].icon, QMessageBox::Question);
        EXPECT_EQ(recorder.shown[0].title, "Real-Time Lunaro GUI");
        EXPECT_EQ(recorder.shown[0].text, c.question);
        // Enter must not quit (nor stop a run) by accident.
        EXPECT_EQ(recorder.shown[0].default_button, QMessageBox::No);
    }
}
