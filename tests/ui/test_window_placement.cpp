#include "ui/appWindows.h"
#include "ui/windowPlacement.h"

#include <gtest/gtest.h>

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

TEST_P(Placement, WindowsAreInsideTheScreenApartAndHoldTheirContent) {
    ControlsWindow controls;
    PlotsWindow plots;
    InfoWindow info;
    const WindowPlacement::Places p =
        WindowPlacement::place(GetParam().available, wanted(controls), wanted(plots), wanted(info));
    const struct {
        const char* name;
        QRect frame;
        const QWidget* window;
    } placed[] = {
        {"controls", p.controls, &controls}, {"plots", p.plots, &plots}, {"info", p.info, &info}};
    for (const auto& a : placed) {
        SCOPED_TRACE(a.name);
        EXPECT_TRUE(GetParam().available.contains(a.frame));
        const QSize content = WindowPlacement::content_size(a.frame);
        EXPECT_GE(content.width(), wanted(*a.window).minimum.width());
        EXPECT_GE(content.height(), wanted(*a.window).minimum.height());
        for (const auto& b : placed)
            if (a.name != b.name) {
                EXPECT_FALSE(a.frame.intersects(b.frame)) << b.name;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, Placement,
                         ::testing::Values(Screen{"full_hd", QRect(0, 0, 1920, 1080)},
                                           Screen{"full_hd_taskbar", QRect(0, 0, 1920, 1040)},
                                           Screen{"laptop", QRect(0, 0, 1366, 768)},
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
