// The order-dependent half of a measurement: which resonance each exchange sweeps, when a
// sweep is published, what the status says, and how failures count.
#include "processors/measurementSequence.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The later peaks are exactly 3, 5, 7 and 9 times the first; the rows passed to sequence_of() are
// indices into this list.
const std::vector<double> peaks5 = {4995000.0, 14985000.0, 24975000.0, 34965000.0, 44955000.0};

// Builds one track per row. A track's number is its position in rows, not the row itself: rows {0,
// 2, 4} become tracks 0, 1 and 2. The average sets how many sweeps a track needs for its warm-up.
// The polynomial can stay empty because the tests hand in finished results.
MeasurementSequence sequence_of(const std::vector<int>& rows, std::size_t average) {
    std::vector<ResonanceTrack> tracks;
    for (int row : rows) tracks.emplace_back(SweepPlan::for_resonance(peaks5, row, 501), average);
    return MeasurementSequence(Polynomial{}, std::move(tracks));
}

// An exchange as the link gave it, with a processing result when `processed`.
SweepOutcome outcome(std::size_t resonance, ExchangeStatus status,
                     std::optional<double> temperature, bool processed, double frequency = 1.0) {
    SweepOutcome o;
    o.resonance = resonance;
    o.sweep.status = status;
    o.sweep.temperature = temperature;
    o.sweep.phase = {0.5};
    o.sweep.timestamp = 77;
    // Without a result, an exchange with status ok stands for a sweep whose evaluation was
    // abandoned.
    if (processed) {
        SweepResult r;
        r.resonance = frequency;
        r.dissipation = 1e-6;
        r.filtered = {1.0};
        // Set so that the tests can see the cut-off arrive in status[1] when a sweep is published,
        // and stay out of it when not.
        r.right_cut = true;
        o.result = r;
    }
    return o;
}

TEST(MeasurementSequence, ResonancesAreSweptInTurnAndEachWarmsUpOnItsOwnSweeps) {
    MeasurementSequence sequence = sequence_of({0, 2, 4}, 2);
    std::vector<std::size_t> order;
    std::vector<bool> with_sample;
    for (int i = 0; i < 9; ++i) {
        const std::size_t r = sequence.next();
        order.push_back(r);
        // The frequency is constant for each resonance, 10, 20 or 30, so averaging leaves it
        // unchanged and any mixing of values between tracks would show in the sample.
        const SequenceStep step =
            sequence.commit(outcome(r, ExchangeStatus::ok, 25.0, true, 10.0 * (r + 1)));
        // A sweep is published from the first one on; during the warm-up only its sample is
        // missing.
        ASSERT_TRUE(step.published.has_value());
        with_sample.push_back(step.published->sample.has_value());
        // The third status entry counts the exchanges of all resonances together, starting at 0.
        EXPECT_EQ(step.status[2], i);
        if (step.published->sample) {
            EXPECT_EQ(step.published->sample->frequency, 10.0 * (r + 1));
        }
    }
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
    // Two sweeps of warm-up for each resonance: the third cycle is the first with samples.
    EXPECT_EQ(with_sample,
              (std::vector<bool>{false, false, false, false, false, false, true, true, true}));
    // After nine commits it is the turn of resonance 0 again, so an outcome for resonance 1 is out
    // of order and must be refused.
    EXPECT_THROW(sequence.commit(outcome(1, ExchangeStatus::ok, 25.0, true)), std::logic_error);
}

// Each published sweep carries its cycle, so that sweeps of one cycle can be told from a
// harmonic's earlier one when a sweep in between failed.
TEST(MeasurementSequence, PublishedSweepsCarryTheirCycleAcrossFailures) {
    MeasurementSequence sequence = sequence_of({0, 1}, 1);
    std::vector<std::pair<std::size_t, long>> published;
    for (int i = 0; i < 8; ++i) {
        // With two resonances, i / 2 is the cycle. The failure falls on i = 5 and the abandoned
        // sweep on i = 6. Both still use up their turn, so i = 7 is published as cycle 3 of the
        // second resonance, directly after the first one's cycle 2.
        const std::size_t r = sequence.next();
        // The second resonance's sweep of cycle 2 fails, the first's of cycle 3 is given up.
        const bool failed = r == 1 && i / 2 == 2;
        const bool processed = !(r == 0 && i / 2 == 3);
        const SequenceStep step = sequence.commit(outcome(
            r, failed ? ExchangeStatus::exchange_failure : ExchangeStatus::ok, 25.0, processed));
        if (step.published) published.emplace_back(step.published->track, step.published->cycle);
    }
    EXPECT_EQ(published, (std::vector<std::pair<std::size_t, long>>{
                             {0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 3}}));
}

// The vectors run in parallel with one entry per exchange. They must have equal lengths, because
// the test indexes all of them by exchange.
struct StepCase {
    const char* label;
    std::vector<SweepOutcome> exchanges;
    std::vector<bool> published;
    std::vector<bool> warned;
    // The total after the last exchange, not a count for each step.
    long usb_errors;
};

class SequenceSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(SequenceSteps, PublishWarnAndCount) {
    const StepCase& c = GetParam();
    // With a single resonance every outcome is in turn, so the loop can commit without calling
    // next(). The average of 50 is far more than any case has exchanges, so the checks concern
    // published sweeps and not samples.
    MeasurementSequence sequence = sequence_of({0}, 50);
    for (std::size_t i = 0; i < c.exchanges.size(); ++i) {
        const SequenceStep step = sequence.commit(c.exchanges[i]);
        EXPECT_EQ(step.published.has_value(), c.published[i]) << c.label << " #" << i;
        EXPECT_EQ(step.failed, c.warned[i]) << c.label << " #" << i;
        if (step.published) {
            EXPECT_EQ(step.status[1], 1) << "the right cut-off of this sweep";
            EXPECT_EQ(step.published->phase, std::vector<double>{0.5});
        } else {
            // This holds even when the outcome carries a result with the cut-off set, as in the
            // first case, where only the temperature is missing.
            EXPECT_EQ(step.status[1], 0);
        }
    }
    EXPECT_EQ(sequence.usb_errors(), c.usb_errors) << c.label;
    // Failed and abandoned exchanges count as well, unlike in usb_errors().
    EXPECT_EQ(sequence.exchanges(), static_cast<long>(c.exchanges.size()));
}

// In the first case the sweep without any temperature so far is held back, the second brings 25.0,
// and the third has none of its own but is published with the earlier one. In the second case two
// steps warn, but only the failed exchange raises the error count, so it ends at 1. An abandoned
// sweep does neither.
INSTANTIATE_TEST_SUITE_P(
    Cases, SequenceSteps,
    ::testing::Values(StepCase{"no temperature yet, then one that the next sweep inherits",
                               {outcome(0, ExchangeStatus::ok, std::nullopt, true),
                                outcome(0, ExchangeStatus::ok, 25.0, true),
                                outcome(0, ExchangeStatus::ok, std::nullopt, true)},
                               {false, true, true},
                               {false, false, false},
                               0},
                      StepCase{"failed exchanges count, failed conversions only warn",
                               {outcome(0, ExchangeStatus::exchange_failure, std::nullopt, false),
                                outcome(0, ExchangeStatus::conversion_failure, 25.0, false),
                                outcome(0, ExchangeStatus::ok, 25.0, true)},
                               {false, false, true},
                               {true, true, false},
                               1},
                      StepCase{"an abandoned sweep publishes nothing",
                               {outcome(0, ExchangeStatus::ok, 25.0, false)},
                               {false},
                               {false},
                               0}));

}  // namespace
