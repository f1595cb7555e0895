// The information window's baseline rows: each harmonic's verdict in its colour with its
// figures, the window and the limits above them, hidden until a run has a combined row.
#include "ui/appWindows.h"
#include "ui/htmlTable.h"
#include "ui/stabilityPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

HarmonicStability harmonic(int n, StabilityVerdict verdict, double drift, double noise) {
    HarmonicStability s;
    s.harmonic = n;
    s.verdict = verdict;
    s.drift_hz_per_h = drift;
    s.drift_se_hz_per_h = 0.04;
    s.noise_hz = noise;
    s.drift_d_per_h = 3e-9;
    s.noise_d = 1.2e-8;
    return s;
}

CombinedReading reading(std::vector<HarmonicStability> stability) {
    CombinedReading r;
    r.stability = std::move(stability);
    r.stability_window_s = 600.0;
    r.stability_limits = StabilityLimits::air();
    return r;
}

// With LUNARO_DESKTOP_SHOTS set, the window as it is now goes there as a PNG.
void shoot(QWidget& window, const char* name) {
    const char* dir = std::getenv("LUNARO_DESKTOP_SHOTS");
    if (!dir) return;
    window.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

}  // namespace

TEST(StabilityPanel, EachVerdictInItsColourWithItsFigures) {
    const CombinedReading r = reading({harmonic(1, StabilityVerdict::stable, 0.12, 0.011),
                                       harmonic(3, StabilityVerdict::settling, -0.4, 0.07),
                                       harmonic(5, StabilityVerdict::unstable, 1.234, NAN)});
    const QString html = QString::fromStdString(StabilityPanel::text(r));
    EXPECT_TRUE(html.contains("<br>over 10.0 min, limits 0.5 Hz/h, 0.2 Hz, 0.02e-6/h, 0.05e-6"))
        << html.toStdString();
    const auto tables = HtmlTable::read_all(html);
    ASSERT_EQ(tables.size(), 1);
    const HtmlTable::Grid& grid = tables.front();
    ASSERT_EQ(grid.size(), 5);  // heading, units, a row per harmonic
    EXPECT_EQ(grid[2][0].trimmed(), QString::fromUtf8("\u25cf 1"));
    EXPECT_EQ(grid[3][1].trimmed(), QString::fromUtf8("-0.40\u00b10.04"));
    EXPECT_EQ(grid[4][2].trimmed(), "-");  // a figure not known yet
    EXPECT_EQ(grid[4][3].trimmed(), "0.003");
    EXPECT_EQ(grid[4][4].trimmed(), "0.012");
    // A harmonic settling after a step reads millions of Hz/h: two digits and an exponent
    // keep the column narrow.
    HarmonicStability stepped = harmonic(7, StabilityVerdict::settling, -8870713.23, 0.05);
    stepped.drift_se_hz_per_h = 227387.19;
    const auto after_step =
        HtmlTable::read_all(QString::fromStdString(StabilityPanel::text(reading({stepped}))));
    ASSERT_EQ(after_step.size(), 1);
    EXPECT_EQ(after_step.front()[2][1].trimmed(), QString::fromUtf8("-8.9e+06\u00b12.3e+05"));
    // A window that is no whole number of minutes reads as a person says it.
    const struct {
        double window_s;
        const char* header;
    } windows[] = {{2.0, "<br>over 2 s, limits"}, {150.0, "<br>over 2.5 min, limits"}};
    for (const auto& w : windows) {
        CombinedReading short_window = reading({stepped});
        short_window.stability_window_s = w.window_s;
        const std::string header = StabilityPanel::text(short_window);
        EXPECT_NE(header.find(w.header), std::string::npos) << header;
    }
    // Each row's dot in its verdict's colour, after the legend's three.
    const struct {
        int harmonic;
        const char* colour;
    } dots[] = {{1, StabilityPanel::green}, {3, StabilityPanel::amber}, {5, StabilityPanel::red}};
    for (const auto& d : dots)
        EXPECT_TRUE(html.contains(
            QString("<font color=%1>&#9679;</font>&nbsp;%2</td>").arg(d.colour).arg(d.harmonic)))
            << d.harmonic;
}

TEST(StabilityPanel, ShowsOnceARunHasACombinedRow) {
    InfoWindow window;
    window.resize(360, 700);
    window.show();
    QApplication::processEvents();
    QLabel* label = window.ui3.lstability;
    EXPECT_FALSE(label->isVisibleTo(&window));
    StabilityPanel::show(label, reading({harmonic(3, StabilityVerdict::unstable, 1.2, 0.07),
                                         harmonic(5, StabilityVerdict::settling, 0.3, 0.05)}));
    EXPECT_TRUE(label->isVisibleTo(&window));
    EXPECT_GT(label->minimumHeight(), 40);
    QApplication::processEvents();
    shoot(window, "stability_drifting");
    StabilityPanel::show(label, reading({harmonic(3, StabilityVerdict::stable, 0.21, 0.05),
                                         harmonic(5, StabilityVerdict::stable, 0.1, 0.04)}));
    EXPECT_EQ(label->text().count(QString("<font color=") + StabilityPanel::green), 3);
    QApplication::processEvents();
    shoot(window, "stability_stable");
    StabilityPanel::show(label, std::nullopt);
    EXPECT_FALSE(label->isVisibleTo(&window));
}
