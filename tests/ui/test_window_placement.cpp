#include "ui/appWindows.h"
#include "ui/mainWindow_ui.h"
#include "ui/windowPlacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

// The windows' places on screens of the usual sizes: every window whole on the screen,
// none covering another, each large enough for its content.

namespace {

struct Screen {
    const char* name;
    QRect available;
};

// What a window asks for as the program builds it: its size, and at least the room its
// rows need in the font it has.
WindowPlacement::Wanted wanted(const QWidget& window) {
    return {window.size(), window.minimumSize().expandedTo(window.minimumSizeHint())};
}

class Placement : public ::testing::TestWithParam<Screen> {};

// The states that change what a window asks for: the overtone button naming every
// harmonic, the information window with its film, liquid and overtone rows.
void enter_state(int state, ControlsWindow& controls, InfoWindow& info) {
    if (state >= 1) controls.ui1.pButton_Overtones->setText("Overtones n = 1, 3, 5, 7, 9 (N = 50)");
    if (state >= 2) {
        Ui_Info& ui = info.ui3;
        for (QLabel* row : {ui.lfilm, ui.lmass, ui.lthickness, ui.ltotal, ui.lsauerbrey,
                            ui.lliquidf, ui.lliquidd, ui.lovertones})
            row->show();
        ui.lovertones->setText(
            "<table><tr><td>n</td></tr><tr><td>1</td></tr><tr><td>3</td>"
            "</tr><tr><td>5</td></tr><tr><td>7</td></tr><tr><td>9</td></tr>"
            "</table>");
        ui.info11->setText("<font color=#0000ff > Operation Mode </font>Calibration Lunaro K-5");
    }
    controls.centralWidget()->layout()->activate();
    info.centralWidget()->layout()->activate();
}

// The places are worked out before a desktop frames the windows; they hold with the frame
// it then draws: none (no window manager), a thin one (openbox), or the one room is kept
// for. Every window whole on the screen, none over another, each at least its minimum
// size (the plot window at least its least height on a screen too short for more).
TEST_P(Placement, WindowsAreInsideTheScreenApartAndHoldTheirContent) {
    const QMargins real_frames[] = {QMargins(0, 0, 0, 0), QMargins(1, 20, 1, 5),
                                    WindowPlacement::usual_frame()};
    const char* states[] = {"idle", "all overtones chosen", "film, liquid and overtone rows"};
    for (int state = 0; state < 3; ++state) {
        SCOPED_TRACE(states[state]);
        ControlsWindow controls;
        PlotsWindow plots;
        InfoWindow info;
        enter_state(state, controls, info);
        const WindowPlacement::Places p = WindowPlacement::place(
            GetParam().available, wanted(controls), wanted(plots), wanted(info));
        for (const QMargins& real : real_frames) {
            SCOPED_TRACE("frame " + std::to_string(real.left()) + " " + std::to_string(real.top()) +
                         " " + std::to_string(real.right()) + " " + std::to_string(real.bottom()));
            const struct {
                const char* name;
                QRect placed;
                const QWidget* window;
            } placed[] = {{"controls", p.controls, &controls},
                          {"plots", p.plots, &plots},
                          {"info", p.info, &info}};
            for (const auto& a : placed) {
                SCOPED_TRACE(a.name);
                const QSize content = WindowPlacement::content_size(a.placed);
                const QRect shown = WindowPlacement::frame_rect(a.placed.topLeft(), content, real);
                EXPECT_TRUE(GetParam().available.contains(shown));
                const QSize least = wanted(*a.window).minimum;
                EXPECT_GE(content.width(), least.width());
                EXPECT_GE(content.height(),
                          a.window == &plots
                              ? std::min(least.height(), int(WindowPlacement::least_plot_height))
                              : least.height());
                for (const auto& b : placed)
                    if (&a != &b) {
                        const QRect other = WindowPlacement::frame_rect(
                            b.placed.topLeft(), WindowPlacement::content_size(b.placed), real);
                        EXPECT_FALSE(shown.intersects(other)) << b.name;
                    }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, Placement,
                         ::testing::Values(Screen{"full_hd", QRect(0, 0, 1920, 1080)},
                                           Screen{"full_hd_taskbar", QRect(0, 0, 1920, 1040)},
                                           Screen{"hd_plus", QRect(0, 0, 1600, 900)},
                                           Screen{"wxga_plus", QRect(0, 0, 1440, 900)},
                                           Screen{"laptop", QRect(0, 0, 1366, 768)},
                                           Screen{"laptop_top_panel", QRect(0, 28, 1366, 740)},
                                           Screen{"hd", QRect(0, 0, 1280, 720)},
                                           Screen{"sxga", QRect(0, 0, 1280, 1024)},
                                           Screen{"second_screen", QRect(1920, 0, 1280, 1024)}),
                         [](const auto& p) { return std::string(p.param.name); });

// With the windows' own minimum sizes a full-HD screen has room for the usual places; the
// windows above the control window end above it.
TEST(Placement, TheUsualPlacesWhereTheyFit) {
    const WindowPlacement::Wanted controls{QSize(980, 150), QSize(980, 150)};
    const WindowPlacement::Wanted plots{QSize(705, 518), QSize(705, 518)};
    const WindowPlacement::Wanted info{QSize(360, 580), QSize(268, 518)};
    const WindowPlacement::Places p =
        WindowPlacement::place(QRect(0, 0, 1920, 1080), controls, plots, info);
    EXPECT_EQ(p.controls.topLeft(), QPoint(530, 568));
    EXPECT_EQ(p.plots.topLeft(), QPoint(530, 10));
    EXPECT_EQ(p.info.topLeft(), QPoint(1242, 10));
    EXPECT_LT(p.info.bottom(), p.controls.top());
    EXPECT_LT(p.plots.bottom(), p.controls.top());
    EXPECT_LT(p.plots.right(), p.info.left());

    // Rows that need more height than there is above the control window move the windows
    // into the free layout instead of being squeezed.
    const WindowPlacement::Wanted tall_info{QSize(360, 600), QSize(268, 600)};
    const WindowPlacement::Places moved =
        WindowPlacement::place(QRect(0, 0, 1920, 1080), controls, plots, tall_info);
    EXPECT_GE(WindowPlacement::content_size(moved.info).height(), 600);
    EXPECT_FALSE(moved.info.intersects(moved.controls));
}

}  // namespace

namespace {

// A saved place on the screens of today: kept where its frame lies on them, otherwise
// pulled onto the screen it covers most (or the nearest), and shrunk where that screen is
// smaller, never below the window's minimum. Places are (frame corner, content size) with
// openbox's frame: 1 pixel at the sides, a 20 pixel title bar, 5 pixels at the bottom.
TEST(SavedPlaces, ArePulledOntoTheScreensOfToday) {
    const QMargins openbox(1, 20, 1, 5);
    const QRect laptop(0, 0, 1366, 768);
    const QRect right(1366, 0, 1920, 1080);  // taller screen to the right
    const QSize plots_least(705, 518);
    const struct {
        const char* name;
        QRect saved;
        std::vector<QRect> screens;
        QSize minimum;
        QRect expected;
    } cases[] = {
        {"inside one screen",
         QRect(530, 10, 705, 518),
         {laptop},
         plots_least,
         QRect(530, 10, 705, 518)},
        {"its frame filling the screen",
         QRect(0, 0, 1364, 743),
         {laptop},
         plots_least,
         QRect(0, 0, 1364, 743)},
        {"one pixel past the right edge",
         QRect(660, 0, 705, 518),
         {laptop},
         plots_least,
         QRect(659, 0, 705, 518)},
        {"title bar above the screen",
         QRect(100, -15, 705, 518),
         {laptop},
         plots_least,
         QRect(100, 0, 705, 518)},
        {"bottom border below the screen",
         QRect(100, 300, 705, 518),
         {laptop},
         plots_least,
         QRect(100, 225, 705, 518)},
        {"left of every screen",
         QRect(-700, 10, 705, 518),
         {laptop},
         plots_least,
         QRect(0, 10, 705, 518)},
        {"on the screen unplugged since",
         QRect(1500, 10, 705, 518),
         {laptop},
         plots_least,
         QRect(659, 10, 705, 518)},
        {"on the second screen",
         QRect(1500, 10, 705, 518),
         {laptop, right},
         plots_least,
         QRect(1500, 10, 705, 518)},
        {"across both screens",
         QRect(1000, 10, 705, 518),
         {laptop, right},
         plots_least,
         QRect(1000, 10, 705, 518)},
        {"below the shorter screen, mostly on the taller",
         QRect(1000, 600, 705, 518),
         {laptop, right},
         plots_least,
         QRect(1366, 1080 - 518 - 25, 705, 518)},
        {"larger than today's screen",
         QRect(0, 0, 1900, 1000),
         {laptop},
         plots_least,
         QRect(0, 0, 1364, 743)},
        {"a screen smaller than the minimum",
         QRect(50, 50, 980, 150),
         {QRect(0, 0, 800, 600)},
         QSize(980, 150),
         QRect(0, 50, 980, 150)},
        {"no screen at all", QRect(0, 0, 10, 10), {}, QSize(), QRect()},
        {"empty place", QRect(10, 10, 0, 0), {laptop}, QSize(), QRect()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowPlacement::pulled_onto(c.saved, c.minimum, c.screens, openbox), c.expected)
            << c.name;
}

// A dialog's frame is moved onto the free area by the least distance, and never resized.
TEST(DialogFrames, AreKeptInsideTheAreaAtTheirSize) {
    const QRect area(0, 0, 1280, 720);
    const struct {
        const char* name;
        QRect frame, expected;
    } cases[] = {
        {"inside", QRect(207, 376, 569, 329), QRect(207, 376, 569, 329)},
        {"filling the area", QRect(0, 0, 1280, 720), QRect(0, 0, 1280, 720)},
        {"its bottom below the screen", QRect(207, 396, 569, 329), QRect(207, 391, 569, 329)},
        {"past the right edge", QRect(1000, 10, 569, 329), QRect(711, 10, 569, 329)},
        {"above and left of the area", QRect(-40, -5, 569, 329), QRect(0, 0, 569, 329)},
        {"past the bottom-right corner", QRect(1200, 700, 300, 200), QRect(980, 520, 300, 200)},
        {"taller than the area", QRect(100, 50, 300, 800), QRect(100, 0, 300, 800)},
        {"wider than the area", QRect(100, 50, 1400, 300), QRect(0, 50, 1400, 300)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowPlacement::kept_inside(c.frame, area), c.expected) << c.name;
    // An area that does not start at the origin (a panel at the top, a second screen).
    EXPECT_EQ(WindowPlacement::kept_inside(QRect(1400, 0, 500, 300), QRect(1366, 30, 1920, 1050)),
              QRect(1400, 30, 500, 300));
}

}  // namespace

// A fourth window joins the side column below the information window: on screens that
// have room for it every window is whole on the screen, apart from the others and at least
// its minimum size, and the control and plot windows keep the places they have with three.
TEST(Placement, AFourthWindowSharesTheSideColumn) {
    using Role = WindowPlacement::Role;
    const WindowPlacement::Wanted controls{QSize(980, 150), QSize(980, 150)};
    const WindowPlacement::Wanted plots{QSize(705, 518), QSize(705, 518)};
    const WindowPlacement::Wanted info{QSize(360, 300), QSize(268, 240)};
    const WindowPlacement::Wanted fourth{QSize(300, 200), QSize(240, 200)};
    const struct {
        const char* name;
        QRect available;
    } screens[] = {{"full_hd", QRect(0, 0, 1920, 1080)},
                   {"laptop", QRect(0, 0, 1366, 768)},
                   {"hd", QRect(0, 0, 1280, 720)}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.name);
        const std::vector<WindowPlacement::Window> windows = {{Role::controls, controls},
                                                              {Role::plots, plots},
                                                              {Role::side, info},
                                                              {Role::side, fourth}};
        const std::vector<QRect> frames = WindowPlacement::place(screen.available, windows);
        ASSERT_EQ(frames.size(), windows.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(screen.available.contains(frames[i]));
            const QSize content = WindowPlacement::content_size(frames[i]);
            EXPECT_GE(content.width(), windows[i].wanted.minimum.width());
            EXPECT_GE(content.height(), i == 1 ? std::min(windows[i].wanted.minimum.height(),
                                                          int(WindowPlacement::least_plot_height))
                                               : windows[i].wanted.minimum.height());
            for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(frames[i].intersects(frames[j])) << j;
        }
        // The side column's windows top to bottom, in the order given.
        EXPECT_LT(frames[2].bottom(), frames[3].top());
        const WindowPlacement::Places three =
            WindowPlacement::place(screen.available, controls, plots, info);
        if (screen.available.width() >= 1920) {
            EXPECT_EQ(frames[0], three.controls);
            EXPECT_EQ(frames[1], three.plots);
            EXPECT_EQ(frames[2].topLeft(), three.info.topLeft());
        }
    }
}

// The list of windows must give each layout what it places: one control window, one plot
// window, one side window at least.
TEST(Placement, AListWithoutTheWindowsOfTheLayoutIsRefused) {
    using Role = WindowPlacement::Role;
    const WindowPlacement::Wanted any{QSize(300, 200), QSize(200, 100)};
    const std::vector<std::vector<WindowPlacement::Window>> refused = {
        {},
        {{Role::controls, any}, {Role::plots, any}},
        {{Role::controls, any}, {Role::side, any}},
        {{Role::plots, any}, {Role::side, any}},
        {{Role::controls, any}, {Role::controls, any}, {Role::plots, any}, {Role::side, any}}};
    for (const auto& windows : refused)
        EXPECT_THROW(WindowPlacement::place(QRect(0, 0, 1920, 1080), windows),
                     std::invalid_argument);
}
