#include "desktopFixture.h"
#include "ui/overtoneDialog.h"
#include "ui/physicsDialog.h"
#include "ui/popUp.h"
#include "ui/userSettings.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>

// The three windows on this program's X server, as users meet them: wholly on the screen
// and apart in every state a run brings, the information window at one height whatever
// rows it shows, places that come back unchanged at every start, and the constants dialog
// with its buttons on the screen.
//
// With LUNARO_DESKTOP_SHOTS set to a directory, each state is also saved there as a
// picture of the whole screen, to be looked at.

namespace {

void shoot(const std::string& state) {
    DesktopFixture::save_screen(state);
}

}  // namespace

class Desktop : public DesktopFixture {
  protected:
    // The windows and the information window's height, checked in each state.
    void look(const MainWindow& w, const std::string& state) {
        settle();
        expect_placed(w, state);
        if (info_height == 0) info_height = w.info_window().frameGeometry().height();
        EXPECT_EQ(w.info_window().frameGeometry().height(), info_height) << state;
        shoot(state);
    }
    int info_height = 0;
};

TEST_F(Desktop, WindowsStayOnTheScreenAndApartInEveryState) {
    MainWindow w(context());
    look(w, "1-opened");
    calibrate(w);
    look(w, "2-calibrated");

    // An electrode area and water give the film section all its rows.
    PhysicsSettings physics;
    physics.film.electrode_area_cm2 = 0.196;
    physics.liquid = NewtonianLiquid::water_20c();
    w.set_physics_settings(physics);
    monitor(w);
    look(w, "3-monitoring");
    w.reference();
    ASSERT_TRUE(tick_until(w, [&] { return w.info_window().ui3.lliquidd->isVisible(); }));
    look(w, "4-film-rows");
    w.reference();
    ASSERT_TRUE(tick_until(w, [&] { return w.info_window().ui3.lfilm->isHidden(); }));
    look(w, "5-reference-reset");
    w.stop();

    OvertoneChoice all;
    all.several = true;
    all.harmonics = {1, 3, 5, 7, 9};
    w.set_overtone_choice(all);
    look(w, "6-all-overtones-chosen");
    w.start();
    ASSERT_TRUE(w.run_active());
    ASSERT_TRUE(tick_until(w, [&] { return w.worker().latest_combined().has_value(); }));
    w.reference();
    ASSERT_TRUE(tick_until(w, [&] { return w.info_window().ui3.lmass->isVisible(); }));
    look(w, "7-overtones-film");
    w.stop();
}

// Each start puts the windows where the last one left them, to the pixel, however often
// the program is started; a place the user chose comes back too.
TEST_F(Desktop, PlacesComeBackUnchangedAtEveryStart) {
    const std::string file = (dir.path() / "lunaro.conf").string();
    std::vector<QRect> first;
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        MainWindow w(context());
        w.apply(UserSettings(file).load());
        settle();
        const std::vector<QRect> frames = {w.controls_window().frameGeometry(),
                                           w.plots_window().frameGeometry(),
                                           w.info_window().frameGeometry()};
        if (start == 0) {
            // The user moves the plot window a little and makes it smaller.
            const QRect plots = frames[1];
            w.plots_window().resize(w.plots_window().minimumSize());
            w.plots_window().move(plots.topLeft() + QPoint(3, 4));
            settle();
            first = {frames[0], w.plots_window().frameGeometry(), frames[2]};
        } else {
            for (std::size_t i = 0; i < frames.size(); ++i)
                EXPECT_EQ(text(frames[i]), text(first[i])) << "window " << i;
        }
        expect_placed(w, "start " + std::to_string(start));
        ASSERT_TRUE(UserSettings(file).save(w.choices()));
    }
}

// A place saved on a larger screen, or on one unplugged since, is pulled onto today's.
TEST_F(Desktop, ASavedPlaceOffTheScreenIsPulledOntoIt) {
    const QRect area = screen_area();
    UserChoices saved;
    saved.plots_window = QRect(area.right() - 300, area.bottom() - 200, 900, 700);
    saved.info_window = QRect(-3000, 10, 300, 560);
    MainWindow w(context());
    w.apply(saved);
    settle();
    for (const QWidget* window : {static_cast<const QWidget*>(&w.plots_window()),
                                  static_cast<const QWidget*>(&w.info_window())}) {
        EXPECT_TRUE(area.contains(window->frameGeometry())) << text(window->frameGeometry());
    }
    EXPECT_EQ(w.info_window().size(), QSize(300, 560));
}

// Places saved on a 1280 x 720 screen, where the plot window was made shorter than its
// minimum to stay above the control window, with several overtones: on every screen the
// windows open apart and wholly on it (a larger screen must not grow the plot window over
// the control window's title bar).
TEST_F(Desktop, PlacesSavedOnAShortScreenStayApartOnEveryScreen) {
    UserChoices saved;
    saved.several_overtones = true;
    saved.overtones = std::vector<int>{1, 3, 5};
    saved.plots_window = QRect(0, 0, 980, 437);
    saved.controls_window = QRect(0, 477, 980, 209);
    saved.info_window = QRect(1010, 0, 268, 686);
    saved.window_frame = QMargins(1, 20, 1, 5);
    MainWindow w(context());
    // Framed first: a frame position given before the desktop has framed a window can be
    // taken as its content's, which this test does not look at.
    settle();
    w.apply(saved);
    settle();
    expect_placed(w, "places saved on 1280x720");
    shoot("8-places-saved-on-1280x720");
}

// Three refused fields: the dialog keeps its size and its buttons stay on the screen; a
// corrected field's refusal goes at once.
TEST_F(Desktop, ConstantsDialogKeepsItsButtonsOnTheScreen) {
    MainWindow w(context());
    settle();
    w.edit_physics();
    PhysicsDialog* dialog = w.physics_dialog();
    ASSERT_NE(dialog, nullptr);
    settle();
    const QSize opened = dialog->size();
    const auto& ui = dialog->widgets();
    ui.quartz_impedance->setText("1");
    ui.film_density->setText("-2");
    ui.electrode_area->setText("x");
    ui.buttons->button(QDialogButtonBox::Ok)->click();
    settle();
    shoot("8-constants-refused");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->size(), opened);
    const QRect area = screen_area();
    EXPECT_TRUE(area.contains(dialog->frameGeometry())) << text(dialog->frameGeometry());
    for (QDialogButtonBox::StandardButton b : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
        const QPushButton* button = ui.buttons->button(b);
        const QRect global(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(area.contains(global)) << text(global);
    }
    for (const QLabel* refusal :
         {ui.quartz_impedance_refusal, ui.film_density_refusal, ui.electrode_area_refusal})
        EXPECT_TRUE(refusal->isVisible());
    ui.film_density->setText("2.5");
    EXPECT_TRUE(ui.film_density_refusal->isHidden());
    EXPECT_TRUE(ui.quartz_impedance_refusal->isVisible());
    ui.buttons->button(QDialogButtonBox::Cancel)->click();
}

// Every dialog of the program opens wholly on the free area of the screen at its own size,
// wherever its parent is: the constants dialog, the overtone choice and the message boxes,
// over the control window where it opens and over the control window moved into the
// screen's bottom-right corner, where a dialog centred over it would reach past two edges.
TEST_F(Desktop, EveryDialogOpensWhollyOnTheScreen) {
    MainWindow w(context());
    calibrate(w);  // offers the overtones to choose from
    Ui_Controls& ui = w.controls_window().ui1;
    ui.cBox_Source->setCurrentIndex(static_cast<int>(SourceType::serial));
    ASSERT_TRUE(ui.pButton_Overtones->isEnabled());
    settle();
    const QRect area = screen_area();
    // The frame of a dialog as the user first sees it: after the desktop framed it.
    const auto expect_on_screen = [&](QWidget* dialog, const std::string& name) {
        ASSERT_NE(dialog, nullptr) << name;
        const QSize opened = dialog->size();
        settle();
        EXPECT_TRUE(area.contains(dialog->frameGeometry()))
            << name << " at " << text(dialog->frameGeometry()) << " on " << text(area);
        EXPECT_EQ(dialog->size(), opened) << name;
    };
    for (const char* parent_place : {"where it opens", "in the bottom-right corner"}) {
        SCOPED_TRACE(parent_place);
        if (std::string(parent_place) != "where it opens") {
            QWidget& controls = w.controls_window();
            const QRect frame = controls.frameGeometry();
            controls.move(area.right() + 1 - frame.width(), area.bottom() + 1 - frame.height());
            settle();
        }

        w.edit_physics();
        expect_on_screen(w.physics_dialog(), "constants dialog");
        w.physics_dialog()->reject();

        bool chosen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<OvertoneDialog*>(QApplication::activeModalWidget());
            expect_on_screen(dialog, "overtone choice");
            chosen = true;
            if (dialog) dialog->reject();
        });
        ui.pButton_Overtones->click();
        EXPECT_TRUE(chosen);

        bool asked = false;
        PopUp::set_responder([&](QMessageBox& box) {
            box.show();
            expect_on_screen(&box, "message box");
            box.hide();
            asked = true;
            return QMessageBox::Ok;
        });
        PopUp::warning(&w.controls_window(), "Lunaro", "A warning of a few words.");
        PopUp::set_responder({});
        EXPECT_TRUE(asked);
    }
}
