// The graphs' points brought up to date from the Worker's histories: whatever happened
// between two ticks, the graph ends with the points a rebuild from the whole history
// gives, and says whether they changed. The plot panels draw again only a widget whose
// points or views changed.
#include "ui/plotPanels.h"
#include "ui/plotPoints.h"
#include "ui/plotReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Lies below every time stamp, so as a shown_after it hides no sample.
constexpr double never = -std::numeric_limits<double>::infinity();
// Small enough that the cases can underfill it (20 samples), fill it exactly (20 and 30) and push
// out everything drawn before (70).
constexpr std::size_t ring = 50;

// A ring of `ring` places as the Worker holds it: newest first, NaN where never filled.
struct Ring {
    std::vector<double> t = std::vector<double>(ring, nan), y = std::vector<double>(ring, nan);
    // Inserting in front and dropping the last keeps both vectors at their fixed length and in
    // step, so that t[i] and y[i] belong to the same sample.
    void add(double time, double value) {
        t.insert(t.begin(), time);
        y.insert(y.begin(), value);
        t.pop_back();
        y.pop_back();
    }
    void add_samples(int count, double step = 1.0) {
        for (int i = 0; i < count; ++i) {
            // NaN is unequal to itself, so the comparison tells an empty ring from a filled one.
            // The first sample gets the time 1000, later ones follow by step: 20 samples run from
            // 1000 to 1019.
            const double time = t.front() == t.front() ? t.front() + step : 1000.0;
            // The value depends on the time, so a point drawn at the wrong place shows up as a
            // wrong value.
            add(time, std::sin(0.3 * time));
        }
    }
};

struct Graph {
    Graph() : graph(plot.addGraph()) {}
    // Declared before the graph pointer, because members are initialised in this order and
    // addGraph() needs a finished plot. The plot owns the graph and deletes it.
    QCustomPlot plot;
    QCPGraph* graph;
};

std::vector<std::pair<double, double>> points(QCPGraph* graph) {
    std::vector<std::pair<double, double>> p;
    for (const QCPGraphData& d : *graph->data()) p.emplace_back(d.key, d.value);
    return p;
}

// Equal as drawn: NaN values (gaps) equal each other.
void expect_same_points(QCPGraph* a, QCPGraph* b) {
    const auto pa = points(a), pb = points(b);
    // Fatal, because the loop uses the indices of the first list on the second.
    ASSERT_EQ(pa.size(), pb.size());
    for (std::size_t i = 0; i < pa.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pa[i].first, pb[i].first);
        if (std::isnan(pa[i].second))
            EXPECT_TRUE(std::isnan(pb[i].second));
        else
            EXPECT_EQ(pa[i].second, pb[i].second);
    }
}

// What the caller of show_history can change besides the samples. The defaults draw the values
// unshifted and unscaled.
struct Shown {
    double offset = 0.0, scale = 1.0, shown_after = never;
};

TEST(PlotPoints, AHistoryBroughtUpToDateEqualsItsRebuildAndSaysHowItChanged) {
    using PlotPoints::Change;
    constexpr Change none = Change::none, appended = Change::appended, rebuilt = Change::rebuilt;
    // Appending is possible while drawn points remain in the ring and new stamps lie after them.
    // Thirty samples on a full ring leave twenty old ones to join on to, seventy leave none and
    // force a rebuild. A stamp that is equal or earlier, another offset or scale, a clearing or an
    // emptied ring also rebuilds.
    const struct {
        const char* name;
        std::function<void(Ring&, Shown&)> between;  // what happens between the two ticks
        PlotPoints::Change change;  // when the ring is full; before, as the second value
        PlotPoints::Change change_not_full;
    } cases[] = {
        {"nothing new", [](Ring&, Shown&) {}, none, none},
        {"one sample", [](Ring& r, Shown&) { r.add_samples(1); }, appended, appended},
        {"thirty samples", [](Ring& r, Shown&) { r.add_samples(30); }, appended, appended},
        {"more samples than the ring holds", [](Ring& r, Shown&) { r.add_samples(70); }, rebuilt,
         rebuilt},
        {"a sample with a NaN value", [](Ring& r, Shown&) { r.add(r.t.front() + 1.0, nan); },
         appended, appended},
        {"the wall clock steps back", [](Ring& r, Shown&) { r.add(r.t.front() - 100.5, 1.0); },
         rebuilt, rebuilt},
        {"two samples of one time stamp", [](Ring& r, Shown&) { r.add(r.t.front(), 2.0); }, rebuilt,
         rebuilt},
        {"a new reference", [](Ring&, Shown& s) { s.offset = 0.25; }, rebuilt, rebuilt},
        {"another scale", [](Ring&, Shown& s) { s.scale = 1.0 / 3.0; }, rebuilt, rebuilt},
        {"cleared plots",
         [](Ring& r, Shown& s) {
             // Taken before the new samples are added, so the limit is the last stamp from before
             // the clearing, and the two samples after it remain to be drawn.
             s.shown_after = r.t.front();
             r.add_samples(2);
         },
         rebuilt, rebuilt},
        {"cleared plots, nothing after", [](Ring& r, Shown& s) { s.shown_after = r.t.front(); },
         rebuilt, rebuilt},
        {"the ring emptied (new run)", [](Ring& r, Shown&) { r = Ring(); }, rebuilt, rebuilt},
        {"an earlier sample rewritten",
         [](Ring& r, Shown&) {
             // Index 3 is the fourth newest sample, one already drawn, so a mere append does not
             // look at it again.
             r.y[3] = 42.0;
             r.add_samples(1);
         },
         appended, appended},
    };
    for (int filled : {20, int(ring)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (filled == int(ring) ? ", full ring" : ""));
            Ring r;
            r.add_samples(filled);
            Shown s;
            // The first graph lives through both states, the second sees only the final one and is
            // therefore a full rebuild to compare with.
            Graph kept, redrawn;
            PlotPoints::show_history(kept.graph, r.t, r.y, s.offset, s.scale, s.shown_after);
            c.between(r, s);
            EXPECT_EQ(
                PlotPoints::show_history(kept.graph, r.t, r.y, s.offset, s.scale, s.shown_after),
                filled == int(ring) ? c.change : c.change_not_full);
            PlotPoints::show_history(redrawn.graph, r.t, r.y, s.offset, s.scale, s.shown_after);
            if (std::string(c.name) == "an earlier sample rewritten") {
                // The Worker never rewrites a sample: the graph keeps what it drew, which
                // the rebuild would show only at the next full rebuild. Only the new one counts.
                EXPECT_EQ(kept.graph->data()->size(), redrawn.graph->data()->size());
                // The kept graph lacks the 42 that the rebuilt one shows, so comparing the points
                // would fail here by design.
                continue;
            }
            expect_same_points(kept.graph, redrawn.graph);
        }
    }
}

TEST(PlotPoints, ASweepChangesOnlyWhenItsPointsDo) {
    Graph g;
    const std::vector<double> x = {1, 2, 3}, y = {4, 5, 6};
    // The result says whether the points changed, which is what decides about drawing again: true
    // for the first drawing, false for the same data.
    EXPECT_TRUE(PlotPoints::show_curve(g.graph, x, y));
    EXPECT_FALSE(PlotPoints::show_curve(g.graph, x, y));
    EXPECT_TRUE(PlotPoints::show_curve(g.graph, x, {4, 5, 7}));
    EXPECT_TRUE(PlotPoints::show_curve(g.graph, x, {4, 5})) << "another length empties it";
    EXPECT_TRUE(g.graph->data()->isEmpty());
    // The lengths still disagree, but the graph is empty already, so nothing changes and no
    // further drawing is asked for.
    EXPECT_FALSE(PlotPoints::show_curve(g.graph, x, {4, 5}));
}

// Counts the replots of one widget.
struct Replots {
    explicit Replots(QCustomPlot& plot) {
        // The connection captures this, so the counter must stay where it was built and outlive
        // the replots it counts.
        QObject::connect(&plot, &QCustomPlot::afterReplot, [this] { ++count; });
    }
    int count = 0;
};

TEST(PlotPanelsReplots, ATickDrawsAgainOnlyTheWidgetsWhoseCurvesOrViewsChanged) {
    QCustomPlot plt, pltB;
    plt.resize(900, 300);
    pltB.resize(900, 300);
    PlotPanels panels(&plt, &pltB);
    // Created after the panels, so replots during their construction are not counted.
    Replots upper(plt), lower(pltB);
    const PlotReference absolute;
    const std::vector<double> grid = {9995000.0, 9995010.0, 9995020.0};
    PlotData data;
    data.amplitude = {-40, -10, -40};
    data.phase = {10, 20, 30};
    Ring f, d, temperature;
    // Gives the three histories n samples each and copies the rings into the data, as redraw()
    // sees only the copy. The temperature belongs to the upper widget, frequency and dissipation
    // to the lower.
    const auto add = [&](int n) {
        f.add_samples(n);
        d.add_samples(n);
        temperature.add_samples(n);
        data.t1 = f.t, data.d1 = f.y, data.t2 = d.t, data.d2 = d.y;
        data.t3 = temperature.t, data.d3 = temperature.y;
    };
    add(10);
    panels.redraw(data, grid, absolute);  // the first drawing of the run: both
    EXPECT_EQ(upper.count, 1);
    EXPECT_EQ(lower.count, 1);

    panels.redraw(data, grid, absolute);  // nothing new: the pictures stay as they are
    EXPECT_EQ(upper.count, 1);
    EXPECT_EQ(lower.count, 1);

    data.amplitude = {-40, -12, -40};  // a new sweep, the same histories
    panels.redraw(data, grid, absolute);
    EXPECT_EQ(upper.count, 2);
    EXPECT_EQ(lower.count, 1);

    add(1);  // a new sample: every plot moves on
    panels.redraw(data, grid, absolute);
    EXPECT_EQ(upper.count, 3);
    EXPECT_EQ(lower.count, 2);
    // Ten samples from the start and the one added now, each drawn once.
    EXPECT_EQ(panels.frequency()->data()->size(), 11);
}

TEST(PlotPanelsReplots, TheOvertoneHistoryIsDrawnOnceEveryHarmonicHasANewSample) {
    QCustomPlot plt, pltB;
    plt.resize(900, 300);
    pltB.resize(900, 300);
    PlotPanels panels(&plt, &pltB);
    // Fixes the harmonics of the run; the tracks below are listed in the same order, so index i
    // means the same overtone in the data and in the graphs.
    panels.start_overtone_run({1, 3, 5});
    Replots upper(plt), lower(pltB);
    OvertonePlotData data;
    std::vector<Ring> rings(3);
    for (int n : {1, 3, 5}) {
        OvertonePlotData::Track track;
        track.harmonic = n;
        track.reference_frequency = 0.0;
        track.reference_dissipation = 0.0;
        data.tracks.push_back(track);
    }
    // One new sample for a single overtone, as a run that measures them in turn delivers it. The
    // temperature comes along with the first overtone only, so the upper widget changes once per
    // round.
    const auto sample = [&](std::size_t i) {
        rings[i].add_samples(1);
        data.tracks[i].time = rings[i].t;
        data.tracks[i].frequency = data.tracks[i].dissipation = rings[i].y;
        if (i == 0) data.temperature_time = rings[0].t, data.temperature = rings[0].y;
    };
    for (std::size_t i = 0; i < 3; ++i) sample(i);
    panels.redraw_overtones(data);
    EXPECT_EQ(lower.count, 1) << "the first drawing of the run";
    EXPECT_EQ(upper.count, 1);

    for (std::size_t i = 0; i < 3; ++i) {
        sample(i);
        panels.redraw_overtones(data);
        // The lower widget waits for the round to be complete: its count stays 1 after the first
        // two overtones and becomes 2 with the third. The points are handed to the graphs at once
        // all the same, as the size check shows.
        EXPECT_EQ(lower.count, i < 2 ? 1 : 2) << "after the sample of overtone " << i;
        EXPECT_EQ(panels.overtone_frequencies()[i]->data()->size(), 2) << "its points are there";
    }
    EXPECT_EQ(upper.count, 2) << "the temperature plot moved with the first overtone only";

    // Only one of three overtones has a new sample, so the lower widget is not drawn again yet.
    sample(1);
    panels.redraw_overtones(data);
    EXPECT_EQ(lower.count, 2);
    // Moving the reference from 0 to 1 shifts points already shown, so the drawing does not wait
    // for the missing overtones.
    data.tracks[2].reference_frequency = 1.0;  // a new reference: drawn at once
    panels.redraw_overtones(data);
    EXPECT_EQ(lower.count, 3);
    panels.redraw_overtones(data);  // nothing new
    EXPECT_EQ(lower.count, 3);
    EXPECT_EQ(upper.count, 2);
}

}  // namespace
