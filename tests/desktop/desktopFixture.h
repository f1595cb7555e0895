#pragma once
#include "controllerFixture.h"
#include "informationRows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

// Runs the controller against the simulated K-5 on the X server of this program (main.cpp),
// and waits for the desktop to have framed and placed the windows before looking at them.
class DesktopFixture : public SimulatedRunFixture {
  public:
    // Whether a window manager frames the windows (set once by main).
    static inline bool window_manager = false;

    // Until the window manager frames a window: it starts beside this program.
    static bool wait_for_desktop() {
        if (!window_manager) return true;
        // The window manager starts beside the test: a window mapped before it took over
        // the screen may stay unframed, so the probe is mapped again a few times.
        for (int attempt = 0; attempt < 3; ++attempt) {
            QWidget probe;
            probe.resize(100, 100);
            probe.show();
            const bool framed = wait_until([&] { return framed_by_desktop(probe); });
            probe.hide();
            if (framed) return true;
        }
        return false;
    }

    static bool framed_by_desktop(const QWidget& window) {
        return window.frameGeometry() != window.geometry();
    }

    // Lets the desktop do what the windows asked of it: until every shown window is framed
    // (under a window manager) and no frame has moved for a while. The bound only keeps a
    // broken desktop from hanging the test.
    static void settle() {
        std::vector<QRect> last;
        int quiet = 0;
        wait_until([&] {
            std::vector<QRect> now;
            bool framed = true;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible()) {
                    now.push_back(w->frameGeometry());
                    framed = framed && (!window_manager || framed_by_desktop(*w));
                }
            quiet = now == last && framed ? quiet + 1 : 0;
            last = now;
            return quiet >= 10;
        });
    }

    // Where the screenshots go: LUNARO_DESKTOP_SHOTS, empty when unset (none are taken).
    static QString shots_dir() {
        const char* dir = std::getenv("LUNARO_DESKTOP_SHOTS");
        return dir ? QString(dir) : QString();
    }
    // "<width>x<height>-<openbox|nowm>", the start of every screenshot's name.
    static QString screen_name() {
        return QString("%1x%2-%3")
            .arg(QGuiApplication::primaryScreen()->size().width())
            .arg(QGuiApplication::primaryScreen()->size().height())
            .arg(window_manager ? "openbox" : "nowm");
    }
    // A picture of the whole screen as <screen name>-<state>.png in the shots directory.
    static void save_screen(const std::string& state) {
        if (shots_dir().isEmpty()) return;
        QDir().mkpath(shots_dir());
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            shots_dir() + "/" + screen_name() + "-" + QString::fromStdString(state) + ".png");
    }
    // The information window's rows scrolled to `row` and to their left edge, then the
    // screen saved: the rows of a state scroll.
    static void save_screen_showing(const MainWindow& w, QWidget* row, const std::string& state) {
        if (auto* rows = w.info_window().findChild<QScrollArea*>()) {
            rows->ensureWidgetVisible(row, 0, 0);
            rows->horizontalScrollBar()->setValue(0);
        }
        QApplication::processEvents();
        save_screen(state);
    }

    static QRect screen_area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // The three windows wholly on the screen and none over another.
    static void expect_placed(const MainWindow& w, const std::string& state) {
        SCOPED_TRACE(state);
        const QRect area = screen_area();
        const struct {
            const char* name;
            QRect frame;
        } frames[] = {{"controls", w.controls_window().frameGeometry()},
                      {"plots", w.plots_window().frameGeometry()},
                      {"info", w.info_window().frameGeometry()}};
        for (const auto& a : frames) {
            EXPECT_TRUE(area.contains(a.frame))
                << a.name << " at " << text(a.frame) << " on " << text(area);
            for (const auto& b : frames)
                if (&a < &b) {
                    EXPECT_FALSE(a.frame.intersects(b.frame))
                        << a.name << " " << text(a.frame) << " and " << b.name << " "
                        << text(b.frame);
                }
        }
    }

    // Every column and line of the information window in sight at its present width. A
    // screen narrower than 1366 pixels leaves the window narrower than it opens (beside the
    // control window): there the rows still keep to the view, but a table of five
    // harmonics may not.
    static void expect_information_in_sight(const MainWindow& w, const std::string& state) {
        SCOPED_TRACE(state);
        const Ui_Info& info = w.info_window().ui3;
        if (screen_area().width() >= 1366)
            EXPECT_EQ(informationRows::cut(info), "");
        else
            EXPECT_LE(info.rowsWidget->width(), info.scrollArea->viewport()->width());
    }

    static std::string text(const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
               std::to_string(r.width()) + "x" + std::to_string(r.height());
    }

  private:
    template <class Done>
    static bool wait_until(Done done) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            if (done()) return true;
            QThread::msleep(20);
        }
        return false;
    }
};
