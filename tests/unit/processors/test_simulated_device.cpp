/*
 * Drives a simulated quartz crystal device through the application's own exchange and analysis
 * code and checks that the results agree with the physics put into it. A typical test builds an
 * instrument from settings, opens a link on it and sends sweep commands through the exchange.
 * Measuring tests first scan the calibration range: the scan gives the resonance peaks and a
 * polynomial baseline, the peaks give a sweep window per overtone, and the processed sweep gives
 * resonance and dissipation. Crystal, clock, noise, load and pending faults belong to the
 * instrument and not to the link, so they carry over from sweep to sweep and the order of sweeps
 * matters. Load tests compare the measured shifts with the crystal model and with the Sauerbrey
 * and Kanazawa-Gordon relations.
 */
#include "analysis/filmValidity.h"
#include "analysis/kanazawaGordon.h"
#include "analysis/sauerbreyRelation.h"
#include "common/constants.h"
#include "common/overtoneTables.h"
#include "link/linkRegistry.h"
#include "link/qtSerialLink.h"
#include "link/systemSerialPorts.h"
#include "numerics/polynomial.h"
#include "numerics/relativeMaxima.h"
#include "numerics/sweepProcessing.h"
#include "processors/sweepExchange.h"
#include "protocol/sweepCommand.h"
#include "simulator/simulatedInstrument.h"
#include "simulator/simulatedLink.h"
#include "simulator/simulatedPorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// With no time per point a reply is ready without waiting for the sweep, which keeps the tests
// quick. The instrument's own clock still advances with each sweep, and the drift tests depend on
// that.
InstrumentSettings instant(CrystalType crystal = CrystalType::MHz5) {
    InstrumentSettings settings;
    settings.crystal = crystal;
    settings.point_time_s = 0.0;
    return settings;
}

// Sample count and temperature reading stay at their defaults, which fit the 501-point sweeps used
// here: 500 steps and both end points, followed by a temperature.
ExchangeOptions measurement_options() {
    ExchangeOptions options;
    options.timeout_ms = 2000;
    return options;
}

// Calibration sections have their own sample count, and their temperature is not read. The
// exchange has to be told both, because it judges a reply by what these options expect.
ExchangeOptions calibration_options() {
    ExchangeOptions options;
    options.samples = Constants::calib_samples;
    options.read_temperature = false;
    options.timeout_ms = 2000;
    return options;
}

// The ten calibration sections joined as the calibration joins them.
struct Scan {
    std::vector<double> amplitude, phase;
};
Scan calibration_scan(SerialLink& link) {
    Scan scan;
    // A section stops at the frequency where the next one starts, so neighbours share one point.
    for (int k = 0; k < Constants::calib_sections; ++k) {
        const std::int64_t start =
            Constants::calibration_frequency_start + k * Constants::calib_fRange;
        const ConvertedSweep sweep =
            SweepExchange::run(link,
                               SweepCommand::calibration(start, start + Constants::calib_fRange,
                                                         Constants::calib_fStep),
                               calibration_options());
        // An EXPECT and not an ASSERT, since ASSERT macros return without a value and cannot be
        // used in a function that returns a Scan.
        EXPECT_EQ(sweep.status, ExchangeStatus::ok) << sweep.reason;
        // Drops the first point of every section but the first, as it repeats the last point of
        // the section before. Ten sections of 5001 points so give 10 * 5001 - 9 = 50001 values,
        // one for each entry of the calibration frequency table.
        const std::size_t first = k == 0 ? 0 : 1;
        scan.amplitude.insert(scan.amplitude.end(), sweep.amplitude.begin() + first,
                              sweep.amplitude.end());
        scan.phase.insert(scan.phase.end(), sweep.phase.begin() + first, sweep.phase.end());
    }
    return scan;
}

// Indices must come from a fully joined scan: they are positions in the calibration frequency
// table, and nothing here checks their range.
std::vector<double> frequencies_at(const std::vector<std::size_t>& indices) {
    std::vector<double> f;
    for (std::size_t i : indices) f.push_back(Constants::calibration_readFREQ()[i]);
    return f;
}

// What a calibration scan should show for one crystal type: the number of peaks, the peak distance
// handed to the maxima search, and the bounds in hertz for the fundamental.
struct CrystalCase {
    CrystalType crystal;
    std::size_t peaks;
    std::size_t distance;
    double first_low, first_high;
};
// The scan holds odd harmonics alone: near 5, 15, 25, 35 and 45 MHz for the first crystal, near
// 10, 30 and 50 MHz for the second.
const CrystalCase crystal_cases[] = {
    {CrystalType::MHz5, 5, Constants::dist5, 4e6, 6e6},
    {CrystalType::MHz10, 3, Constants::dist10, 9e6, 11e6},
};

TEST(SimulatedCrystal, CalibrationScanShowsThePeaksOfItsCrystalType) {
    for (const CrystalCase& c : crystal_cases) {
        // Several seeds show that the peak count does not hang on one lucky draw of noise.
        for (std::uint64_t seed : {1u, 5u, 77u}) {
            SCOPED_TRACE(std::to_string(c.peaks) + " peaks, seed " + std::to_string(seed));
            InstrumentSettings settings = instant(c.crystal);
            settings.seed = seed;
            SimulatedInstrument instrument(settings);
            SimulatedLink link(instrument);
            link.open();
            const Scan scan = calibration_scan(link);
            ASSERT_EQ(scan.amplitude.size(), 50001u);
            const auto amplitude_peaks =
                frequencies_at(relative_maxima(scan.amplitude, c.distance));
            const auto phase_peaks = frequencies_at(relative_maxima(scan.phase, c.distance));
            // Both counts must hold before the loop below indexes the two lists side by side.
            ASSERT_EQ(amplitude_peaks.size(), c.peaks);
            ASSERT_EQ(phase_peaks.size(), c.peaks);
            EXPECT_GT(amplitude_peaks[0], c.first_low);
            EXPECT_LT(amplitude_peaks[0], c.first_high);
            // Both curves peak at the odd harmonics of the fundamental.
            for (std::size_t i = 0; i < c.peaks; ++i) {
                // For i = 2 the factor is 5, so a fundamental found at 4.995 MHz asks for a peak
                // within 1 kHz of 24.975 MHz. The reference is the measured fundamental, so its
                // own error is multiplied by the harmonic number.
                EXPECT_NEAR(amplitude_peaks[i], (2 * i + 1) * amplitude_peaks[0], 1000.0);
                // Exact equality is fair, as both frequencies are read from the same table: it
                // says that the two curves peak at the same index.
                EXPECT_EQ(phase_peaks[i], amplitude_peaks[i]);
            }
        }
    }
}

TEST(SimulatedCrystal, MeasurementSweepsFindEveryResonanceInsideItsBand) {
    for (const CrystalCase& c : crystal_cases) {
        SimulatedInstrument instrument(instant(c.crystal));
        SimulatedLink link(instrument);
        link.open();
        const Scan scan = calibration_scan(link);
        // One baseline is fitted over the whole scan and then serves the sweeps of all harmonics,
        // so it must come from a scan of the same crystal.
        const Polynomial baseline =
            Polynomial::fit(Constants::calibration_readFREQ(), scan.amplitude, 8);
        const auto peaks = frequencies_at(relative_maxima(scan.amplitude, c.distance));
        // Window lookup takes the whole peak list and an index into it, so a missing or extra peak
        // would shift the harmonics that follow.
        ASSERT_EQ(peaks.size(), c.peaks);
        for (std::size_t i = 0; i < peaks.size(); ++i) {
            const int harmonic = int(2 * i + 1);
            SCOPED_TRACE("harmonic " + std::to_string(harmonic));
            const OvertoneWindow w = *OvertoneTables::window_for(peaks, int(i));
            // Divides the window into 500 steps, which makes 501 points whatever its width. The
            // grid below uses the same start and step, so that entry k of the reply belongs to
            // grid point k.
            const double step = (w.stop - w.start) / 500;
            const ConvertedSweep sweep = SweepExchange::run(
                link, SweepCommand::measurement(w.start, w.stop, step), measurement_options());
            ASSERT_EQ(sweep.status, ExchangeStatus::ok) << sweep.reason;
            ASSERT_TRUE(sweep.temperature);
            EXPECT_NEAR(*sweep.temperature, 25.0, 0.5);
            std::vector<double> grid;
            for (int k = 0; k <= 500; ++k) grid.push_back(w.start + k * step);
            // The point count passed here is the window width in hertz plus one, so the spline is
            // evaluated about once per hertz, far finer than the sweep's own step where windows
            // are wide.
            const auto result = process_sweep(baseline, grid, sweep.amplitude, w.sg_window,
                                              std::size_t(w.stop - w.start) + 1, w.spline_factor);
            ASSERT_TRUE(result);
            // The half-power band lies inside the sweep: neither walk reached an end.
            EXPECT_FALSE(result->left_cut);
            EXPECT_FALSE(result->right_cut);
            EXPECT_GT(result->dissipation, 0.0);
            EXPECT_LT(result->dissipation, 1e-3);
            // The smoothing pulls the peak a little; it stays within the half-power band of
            // the crystal's series resonance.
            const double resonance = harmonic * instrument.fundamental_hz();
            // The sweep step is the floor of the tolerance, since a peak cannot be expected to be
            // placed better than the grid. With a dissipation of 1/3000 at 4.995 MHz the other
            // term is about 830 Hz and decides.
            EXPECT_NEAR(result->resonance, resonance,
                        std::max(step, 0.5 * result->dissipation * resonance));
        }
    }
}

// Quality is the inverse of dissipation, so the bounds 2000 and 4500 allow dissipations from about
// 2.2e-4 to 5e-4.
TEST(SimulatedCrystal, FundamentalOfTheFiveMegahertzCrystalHasAQualityNearThreeThousand) {
    SimulatedInstrument instrument(instant());
    SimulatedLink link(instrument);
    link.open();
    const Scan scan = calibration_scan(link);
    const Polynomial baseline =
        Polynomial::fit(Constants::calibration_readFREQ(), scan.amplitude, 8);
    // Exact odd multiples of 4 995 000 Hz instead of peaks found in the scan, so the window does
    // not depend on the maxima search. The scan is still needed for the baseline.
    const std::vector<double> peaks{4995000, 14985000, 24975000, 34965000, 44955000};
    const OvertoneWindow w = *OvertoneTables::window_for(peaks, 0);
    const ConvertedSweep sweep = SweepExchange::run(
        link, SweepCommand::measurement(w.start, w.stop, 16), measurement_options());
    std::vector<double> grid;
    // The fixed step of 16 Hz over 500 steps spans 8000 Hz, which is also why 8001 points are
    // asked for below.
    for (int k = 0; k <= 500; ++k) grid.push_back(w.start + k * 16.0);
    const auto result =
        process_sweep(baseline, grid, sweep.amplitude, w.sg_window, 8001, w.spline_factor);
    ASSERT_TRUE(result);
    EXPECT_GT(1 / result->dissipation, 2000);
    EXPECT_LT(1 / result->dissipation, 4500);
}

// Takes one reply through the exchange and returns it.
ConvertedSweep sweep_once(SerialLink& link, int timeout_ms = 2000) {
    // The command runs over 8000 Hz in steps of 16 Hz, hence 501 points around the 5 MHz crystal's
    // fundamental. Callers that expect a reply never to finish pass a shorter timeout.
    ExchangeOptions options = measurement_options();
    options.timeout_ms = timeout_ms;
    return SweepExchange::run(link, "4989500.0;4997500.0;16\n", options);
}

// Counts the entries that conversion filled in, on the footing that unconverted ones stay zero and
// a converted reading is not zero itself.
std::size_t nonzero(const std::vector<double>& values) {
    return std::size_t(
        std::count_if(values.begin(), values.end(), [](double v) { return v != 0.0; }));
}

// Pairs each fault with the status it must give and with how far conversion got. Faults that break
// the reply as a whole leave nothing converted. The two that hit a single line stop at the middle
// one, after 250 good lines: a truncated line still yields its amplitude but no phase, hence 251
// and 250, while a non-numeric field yields neither, hence 250 and 250.
TEST(SimulatedFaults, EachFaultGivesItsOutcome) {
    struct Case {
        ReplyFault fault;
        ExchangeStatus status;
        std::size_t amplitudes, phases;  // entries converted
    };
    using S = ExchangeStatus;
    const Case cases[] = {
        {ReplyFault::none, S::ok, 501, 501},
        {ReplyFault::never_ends, S::exchange_failure, 0, 0},
        {ReplyFault::stops_midway, S::exchange_failure, 0, 0},
        {ReplyFault::truncated_line, S::exchange_failure, 251, 250},
        {ReplyFault::non_numeric_field, S::conversion_failure, 250, 250},
        {ReplyFault::line_end_after_s, S::exchange_failure, 0, 0},
        {ReplyFault::too_many_lines, S::exchange_failure, 0, 0},
        {ReplyFault::stray_s_before, S::exchange_failure, 0, 0},
        {ReplyFault::stray_s_inside, S::exchange_failure, 0, 0},
        {ReplyFault::stray_s_after, S::exchange_failure, 0, 0},
        {ReplyFault::short_reply, S::exchange_failure, 0, 0},
        {ReplyFault::only_s, S::exchange_failure, 0, 0},
    };
    for (const Case& c : cases) {
        // Streams the fault as its number, so a failure names the row by its enum value.
        SCOPED_TRACE(static_cast<int>(c.fault));
        SimulatedInstrument instrument(instant());
        // Spoils one reply. A fresh instrument per row keeps faults and clock from reaching the
        // next row.
        instrument.set_reply_fault(c.fault, 1);
        SimulatedLink link(instrument);
        link.open();
        // A short timeout, because a reply that never ends or stops midway is given up when the
        // time runs out.
        const ConvertedSweep sweep = sweep_once(link, 100);
        EXPECT_EQ(sweep.status, c.status) << sweep.reason;
        EXPECT_EQ(nonzero(sweep.amplitude), c.amplitudes);
        EXPECT_EQ(nonzero(sweep.phase), c.phases);
    }
}

TEST(SimulatedFaults, FaultLastsForTheRepliesItWasSetFor) {
    SimulatedInstrument instrument(instant());
    SimulatedLink link(instrument);
    link.open();
    // The count is used up by replies: two are spoilt and the third is whole again without any
    // call to clear the fault.
    instrument.set_reply_fault(ReplyFault::truncated_line, 2);
    EXPECT_NE(sweep_once(link).status, ExchangeStatus::ok);
    EXPECT_NE(sweep_once(link).status, ExchangeStatus::ok);
    EXPECT_EQ(sweep_once(link).status, ExchangeStatus::ok);
    // Without a count the fault does not wear off, so it has to be cleared by setting none.
    instrument.set_reply_fault(ReplyFault::non_numeric_field);  // until cleared
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sweep_once(link).status, ExchangeStatus::conversion_failure);
    instrument.set_reply_fault(ReplyFault::none);
    EXPECT_EQ(sweep_once(link).status, ExchangeStatus::ok);
}

TEST(SimulatedFaults, LineEndAfterTheTerminatorStaysPendingForTheNextReply) {
    SimulatedInstrument instrument(instant());
    SimulatedLink link(instrument);
    link.open();
    instrument.set_reply_fault(ReplyFault::line_end_after_s, 1);
    // Delivered one byte per poll, the stray line end is not in the read of the "s".
    instrument.set_delivery(Delivery::byte_by_byte);
    // The exchange ends at the terminator and succeeds. In the fault table above the same fault
    // fails, because there the line end arrives together with the terminator.
    EXPECT_EQ(sweep_once(link).status, ExchangeStatus::ok);
    ExchangeOptions options = calibration_options();
    const std::string section = SweepCommand::calibration(1000000, 1400000, 1000);
    EXPECT_EQ(SweepExchange::run(link, section, options).status, ExchangeStatus::exchange_failure);
}

TEST(SimulatedFaults, ASpoiltReplyDrawsTheNoiseOfAWholeOne) {
    // The faults that spoil a reply on the way leave the crystal, clock and noise as they
    // are, so a test can tell what the device meant to send.
    for (const ReplyFault fault :
         {ReplyFault::stray_s_before, ReplyFault::stray_s_inside, ReplyFault::stray_s_after,
          ReplyFault::random_bytes, ReplyFault::short_reply, ReplyFault::only_s,
          ReplyFault::too_many_lines}) {
        SCOPED_TRACE(static_cast<int>(fault));
        // Equal settings include an equal seed, so the two instruments send identical replies
        // until a fault makes them differ.
        SimulatedInstrument spoilt(instant());
        SimulatedInstrument clean(instant());
        // Spoils one reply after letting one pass, which gives the pattern below: the first
        // replies agree, the second differ, the third agree again. The third comparison is the
        // real check, as it holds only if the spoilt reply drew as much noise and advanced the
        // clock as far as the whole one.
        spoilt.set_reply_fault(fault, 1, 1);
        // Has no line end: reply_to takes the bare command, while text written to a link ends in a
        // newline.
        const std::string command = "4989500.0;4997500.0;16";
        EXPECT_EQ(spoilt.reply_to(command).bytes, clean.reply_to(command).bytes);
        EXPECT_NE(spoilt.reply_to(command).bytes, clean.reply_to(command).bytes);
        EXPECT_EQ(spoilt.reply_to(command).bytes, clean.reply_to(command).bytes);
    }
}

TEST(SimulatedFaults, VanishedPortFailsEveryOperationUntilItReturns) {
    SimulatedInstrument instrument(instant());
    SimulatedLink link(instrument);
    link.open();
    // The port vanishes under an open link, so the operations below fail although open succeeded.
    instrument.set_port_present(false);
    EXPECT_THROW(link.write("1;2;1\n"), SerialLinkError);
    EXPECT_THROW(link.bytes_waiting(), SerialLinkError);
    EXPECT_THROW(link.read(1), SerialLinkError);
    EXPECT_THROW(link.discard(), SerialLinkError);
    EXPECT_THROW(link.wait_for_input(1), SerialLinkError);
    // The exchange turns the link's exception into a status, so its caller needs no handler of its
    // own.
    EXPECT_EQ(sweep_once(link).status, ExchangeStatus::exchange_failure);
    link.close();
    // A failed open must leave the link closed, so that it can simply be opened again once the
    // port is back.
    EXPECT_THROW(link.open(), SerialLinkError);
    EXPECT_FALSE(link.is_open());
    instrument.set_port_present(true);
    link.open();
    EXPECT_EQ(sweep_once(link).status, ExchangeStatus::ok);
}

// Each delivery gets a new instrument with the same seed, so the sweeps can be compared for exact
// equality and any difference would come from how the bytes were cut up.
TEST(SimulatedDelivery, EveryDeliveryGivesTheSameSweep) {
    const Delivery deliveries[] = {Delivery::paced, Delivery::byte_by_byte,
                                   Delivery::random_chunks};
    std::vector<ConvertedSweep> sweeps;
    for (Delivery d : deliveries) {
        InstrumentSettings settings = instant();
        settings.delivery = d;
        SimulatedInstrument instrument(settings);
        SimulatedLink link(instrument);
        link.open();
        sweeps.push_back(sweep_once(link));
        EXPECT_EQ(sweeps.back().status, ExchangeStatus::ok);
    }
    for (const ConvertedSweep& s : sweeps) {
        EXPECT_EQ(s.amplitude, sweeps[0].amplitude);
        EXPECT_EQ(s.phase, sweeps[0].phase);
        EXPECT_EQ(s.temperature, sweeps[0].temperature);
    }
}

// Reads the link directly instead of through the exchange, in order to see how many bytes a single
// poll offers.
TEST(SimulatedDelivery, PollsReceiveAtMostTheirShare) {
    struct Case {
        Delivery delivery;
        std::int64_t most;
    };
    for (const Case& c : {Case{Delivery::byte_by_byte, 1}, Case{Delivery::random_chunks, 64}}) {
        InstrumentSettings settings = instant();
        settings.delivery = c.delivery;
        SimulatedInstrument instrument(settings);
        SimulatedLink link(instrument);
        link.open();
        link.write("1000000;1010000;1000\n");
        std::string reply;
        while (reply.empty() || reply.back() != 's') {
            const std::int64_t n = link.bytes_waiting();
            // An empty poll ends the test here, which also keeps the loop from spinning forever if
            // the terminator never comes.
            ASSERT_GE(n, 1);
            ASSERT_LE(n, c.most);
            reply += link.read(n);
        }
        EXPECT_EQ(std::count(reply.begin(), reply.end(), '\n'), 12);  // 11 points, temperature
    }
}

// At 0.01 s per point the 501 points need about 5 s, so a poll right after the command must find
// only part of the reply.
TEST(SimulatedDelivery, ReplyTakesTheSweepTime) {
    InstrumentSettings settings = instant();
    settings.point_time_s = 0.01;  // five seconds for the sweep
    SimulatedInstrument instrument(settings);
    SimulatedLink link(instrument);
    link.open();
    link.write("4989500.0;4997500.0;16\n");
    const std::int64_t first = link.bytes_waiting();
    EXPECT_LT(first, 3000);  // a 501-point reply is about 4.5 kB
    // A stop request ends the wait for the rest.
    std::atomic<bool> stop{true};
    ExchangeOptions options = measurement_options();
    options.stop_flag = &stop;
    EXPECT_EQ(SweepExchange::run(link, "", options).reason, "stopped");
}

// Temperature dependence is switched off, which leaves the mass rate as the one cause of a moving
// resonance.
TEST(SimulatedInstrumentState, MassLoadingLowersTheResonance) {
    InstrumentSettings settings = instant();
    settings.mass_rate_hz_per_s = 1000.0;
    settings.ppm_per_kelvin = 0.0;
    SimulatedInstrument instrument(settings);
    SimulatedLink link(instrument);
    link.open();
    // Returns the position of the largest amplitude in the sweep. One index is 16 Hz, and a lower
    // resonance gives a smaller index, so first - later is positive.
    auto peak_index = [](const ConvertedSweep& s) {
        return std::max_element(s.amplitude.begin(), s.amplitude.end()) - s.amplitude.begin();
    };
    const auto first = peak_index(sweep_once(link));
    for (int i = 0; i < 4; ++i) sweep_once(link);
    // Five sweeps of 0.2 s at 1 kHz/s: 1 kHz lower, about 62 points of 16 Hz.
    const auto later = peak_index(sweep_once(link));
    // 1000 Hz over 16 Hz is 62.5 points. The margin of 8 points, 128 Hz, leaves room for noise on
    // the flat top of the peak, while the check below uses the exact value from the instrument's
    // clock.
    EXPECT_NEAR(double(first - later), 1000.0 / 16, 8);
    EXPECT_NEAR(instrument.fundamental_hz(), 4995000.0 - 1000.0 * instrument.clock_s(), 1e-6);
}

TEST(SimulatedInstrumentState, TemperatureDriftsAroundRoomTemperature) {
    SimulatedInstrument instrument(instant());
    SimulatedLink link(instrument);
    link.open();
    std::vector<double> readings;
    for (int i = 0; i < 20; ++i) readings.push_back(*sweep_once(link).temperature);
    for (double t : readings) {
        EXPECT_GE(t, 24.5);
        EXPECT_LE(t, 25.5);
        // Exact comparison works because dividing a whole number of hundredths by 100 gives the
        // same double as reading the two printed decimals.
        EXPECT_EQ(t, std::round(t * 100) / 100);  // two decimals, as the device prints it
    }
    // Guards against a constant reading, which would pass the range checks above.
    EXPECT_NE(*std::min_element(readings.begin(), readings.end()),
              *std::max_element(readings.begin(), readings.end()));
}

// Text that is no sweep command still gets an end mark, so a reader waiting for the terminator is
// not left to time out.
TEST(SimulatedInstrumentState, UnusableCommandIsAnsweredWithTheTerminatorAlone) {
    SimulatedInstrument instrument(instant());
    SimulatedLink link(instrument);
    link.open();
    link.write("hello\n");
    EXPECT_EQ(link.bytes_waiting(), 1);
    EXPECT_EQ(link.read(1), "s");
}

// The name alone decides who creates the link: the simulated ports claim it when registered,
// otherwise it is treated as a system port.
PortSettings simulated_port() {
    PortSettings settings;
    settings.name = SimulatedLink::port_name;
    return settings;
}

// -- a film and a liquid on the crystal ---------------------------------------------------

const CrystalLoad film_load{20000.0, std::nullopt};  // 20 µg/cm², about -1.1 kHz at 5 MHz
// No film mass, just water on the surface, so that film and liquid effects are tested apart.
const CrystalLoad water_load{0.0, NewtonianLiquid::water_20c()};

// A peak of a curve of the crystal: where it is largest, found to a fraction of a hertz,
// and its half width at half of that maximum.
struct CurvePeak {
    double frequency_hz = 0.0;
    double half_width_hz = 0.0;
};

// Scans the range in 1 Hz steps, then refines around the best point. The peak has to lie within
// near_hz ± span_hz, otherwise the scan settles on an end of the range. Between the neighbouring
// grid points the curve should have a single maximum, as the refinement relies on it.
CurvePeak peak_of(const std::function<double(double)>& curve, double near_hz, double span_hz) {
    double best = near_hz - span_hz;
    for (double f = best; f <= near_hz + span_hz; f += 1.0)
        if (curve(f) > curve(best)) best = f;
    // Golden-section search within the two cells beside the best grid point.
    double lo = best - 1.0, hi = best + 1.0;
    // Each round keeps the part that holds the larger of two inner points and shrinks the interval
    // to 0.618 of its length. From 2 Hz, 60 rounds go down to the resolution of a double at these
    // frequencies.
    for (int i = 0; i < 60; ++i) {
        const double a = hi - 0.618034 * (hi - lo), b = lo + 0.618034 * (hi - lo);
        if (curve(a) > curve(b)) {
            hi = b;
        } else {
            lo = a;
        }
    }
    const double peak = 0.5 * (lo + hi), half = 0.5 * curve(peak);
    // The crossings of half the maximum, by bisection from the peak outwards.
    auto crossing = [&](double direction) {
        // Steps outwards by 1, 2, 4 Hz and so on until the curve is no longer above half, which
        // brackets the crossing without knowing the width. A NaN goes on into the half width, and
        // a comparison with it fails.
        double inside = peak, outside = peak + direction;
        for (int i = 0; curve(outside) > half; ++i) {
            if (i == 40) return std::nan("");  // the curve never falls to half
            outside = peak + 2 * (outside - peak);
        }
        // Keeps inside above half the maximum and outside at or below it, so the crossing stays
        // between them while the gap is halved.
        for (int i = 0; i < 80; ++i) {
            const double mid = 0.5 * (inside + outside);
            (curve(mid) > half ? inside : outside) = mid;
        }
        return 0.5 * (inside + outside);
    };
    // The difference of the two crossings is the full width. Halving it averages both sides, which
    // matters when the peak is lopsided.
    return {peak, 0.5 * (crossing(+1.0) - crossing(-1.0))};
}

// The conductance Re Y, as an impedance analyser sees the crystal: it peaks at the motional
// resonance with the half width Γ_n = D_n f_n / 2, whatever the electrode capacitance.
CurvePeak conductance_peak(const CrystalModel& model, double near_hz, double span_hz) {
    return peak_of([&](double f) { return model.admittance(f).real(); }, near_hz, span_hz);
}

// The power through the crystal, whose peak the application finds in the detector's dB.
CurvePeak transmission_peak(const CrystalModel& model, double near_hz, double span_hz) {
    // Decibels are turned back into power, since half of a dB value is not half the power: -20 dB
    // is 0.01, and half of that lies at about -23 dB. The peak's position is the same on either
    // scale.
    return peak_of([&](double f) { return std::pow(10.0, model.response(f).gain_db / 10); },
                   near_hz, span_hz);
}

// Takes the standard parameters of the type and changes nothing but the load, so two models of one
// type differ by their load alone. An empty load means a crystal in air.
CrystalModel loaded_crystal(CrystalType type, const CrystalLoad& load) {
    CrystalParameters parameters = CrystalParameters::for_type(type);
    parameters.load = load;
    return CrystalModel(parameters);
}

// Works on the crystal model directly, with no link, noise or processing, so the tolerances of 1
// to 3 % concern the physics alone.
TEST(SimulatedLoad, EveryHarmonicMovesAndWidensAsFilmAndLiquidSay) {
    for (CrystalType type : {CrystalType::MHz5, CrystalType::MHz10}) {
        const CrystalModel air = loaded_crystal(type, {});
        const CrystalModel film = loaded_crystal(type, film_load);
        const CrystalModel water = loaded_crystal(type, water_load);
        const double f0 = air.parameters().fundamental_hz;
        const SauerbreyRelation sauerbrey(f0);
        const KanazawaGordon liquid(f0, NewtonianLiquid::water_20c());
        for (int n : air.parameters().harmonics) {
            SCOPED_TRACE("f0 " + std::to_string(f0) + ", harmonic " + std::to_string(n));
            const double sauerbrey_shift =
                sauerbrey.frequency_shift_of_ng_per_cm2(film_load.film_ng_per_cm2, n);
            // The search range grows with the harmonic as the film's shift does, and at 1.5 times
            // that shift it holds the bare and the loaded peak. Shifts are negative, hence the
            // absolute value.
            const double span = 1.5 * std::fabs(sauerbrey_shift);
            const CurvePeak bare = conductance_peak(air, n * f0, span);
            const CurvePeak rigid = conductance_peak(film, n * f0, span);
            const CurvePeak wet = conductance_peak(water, n * f0, span);
            EXPECT_NEAR(rigid.frequency_hz - bare.frequency_hz, sauerbrey_shift,
                        0.02 * std::fabs(sauerbrey_shift));
            // A rigid film adds no loss.
            EXPECT_NEAR(rigid.half_width_hz, bare.half_width_hz, 0.01 * bare.half_width_hz);
            EXPECT_NEAR(wet.frequency_hz - bare.frequency_hz, liquid.frequency_shift(n),
                        0.02 * std::fabs(liquid.frequency_shift(n)));
            // Dissipation is twice the half width over the frequency. Each state is divided by its
            // own peak frequency before the difference is taken.
            const double dissipation_shift = 2 * wet.half_width_hz / wet.frequency_hz -
                                             2 * bare.half_width_hz / bare.frequency_hz;
            EXPECT_NEAR(dissipation_shift, liquid.dissipation_shift(n),
                        0.03 * liquid.dissipation_shift(n));
        }
    }
}

// The application's own measure of one harmonic: the processed sweep's resonance and
// dissipation, averaged over a few sweeps as a run averages them.
struct Measured {
    double resonance = 0.0;
    double dissipation = 0.0;
};

// Needs a baseline from a calibration in air and a window for the wanted harmonic. The link must
// be open, and the load is whatever the instrument carries at the time.
Measured measure(SerialLink& link, const Polynomial& baseline, const OvertoneWindow& w) {
    const double step = (w.stop - w.start) / 500;
    std::vector<double> grid;
    for (int k = 0; k <= 500; ++k) grid.push_back(w.start + k * step);
    Measured m;
    const int sweeps = 4;
    for (int i = 0; i < sweeps; ++i) {
        const ConvertedSweep sweep = SweepExchange::run(
            link, SweepCommand::measurement(w.start, w.stop, step), measurement_options());
        EXPECT_EQ(sweep.status, ExchangeStatus::ok) << sweep.reason;
        const auto result = process_sweep(baseline, grid, sweep.amplitude, w.sg_window,
                                          std::size_t(w.stop - w.start) + 1, w.spline_factor);
        EXPECT_TRUE(result);
        // A failed sweep yields NaN and not a partial sum, so comparisons made with it fail as
        // well instead of passing on a wrong average.
        if (!result) return {std::nan(""), std::nan("")};
        m.resonance += result->resonance / sweeps;
        m.dissipation += result->dissipation / sweeps;
    }
    return m;
}

struct LoadCase {
    // Position in the peak list from zero; the harmonic is 2 * index + 1, so index 3 is the 7th.
    int index;
    // How closely the processed water shift follows the detector's own peak: the 7th
    // overtone's 33-point filter pulls the widened, lopsided peak by a few hundred hertz.
    double water_tolerance;
};

TEST(SimulatedLoad, ProcessedSweepsMeasureTheFilmAndFlagTheLiquid) {
    InstrumentSettings settings = instant();
    settings.ppm_per_kelvin = 0.0;  // the room's drift would blur the differences
    SimulatedInstrument instrument(settings);
    SimulatedLink link(instrument);
    link.open();
    // Calibrated in air, as a user does before putting anything on the crystal.
    const Scan scan = calibration_scan(link);
    const Polynomial baseline =
        Polynomial::fit(Constants::calibration_readFREQ(), scan.amplitude, 8);
    const auto peaks = frequencies_at(relative_maxima(scan.amplitude, Constants::dist5));
    ASSERT_EQ(peaks.size(), 5u);
    const double f0 = peaks[0];
    const SauerbreyRelation sauerbrey(f0);
    // Noise-free references for the detector's peak, computed from the model with the same loads
    // that the instrument is given.
    const CrystalModel air = loaded_crystal(CrystalType::MHz5, {});
    const CrystalModel water = loaded_crystal(CrystalType::MHz5, water_load);

    // The 9th overtone's 10.2 kHz step is coarser than any of these shifts.
    const LoadCase cases[] = {{0, 0.03}, {1, 0.03}, {2, 0.03}, {3, 0.08}};
    std::vector<OvertoneShift> film_shifts, water_shifts;
    for (const LoadCase& c : cases) {
        const int n = 2 * c.index + 1;
        SCOPED_TRACE("harmonic " + std::to_string(n));
        const OvertoneWindow w = *OvertoneTables::window_for(peaks, c.index);
        // Removes the water left by the previous harmonic. The bare state is measured anew per
        // harmonic through the same window as the loaded ones, so an offset common to them cancels
        // in the difference.
        instrument.set_load({});
        const Measured bare = measure(link, baseline, w);
        instrument.set_load(film_load);
        const Measured rigid = measure(link, baseline, w);
        instrument.set_load(water_load);
        const Measured wet = measure(link, baseline, w);
        // The half bandwidth the peak's dissipation stands for: D f_n / 2.
        const auto shift = [&](const Measured& now) {
            // The half bandwidth uses n * f0 as the overtone's frequency: a dissipation rise of
            // 1e-4 at the 3rd harmonic of 5 MHz makes 1e-4 * 3 * 5e6 / 2 = 750 Hz.
            const double d = now.dissipation - bare.dissipation;
            return OvertoneShift{n, now.resonance - bare.resonance, d, d * n * f0 / 2};
        };
        film_shifts.push_back(shift(rigid));
        water_shifts.push_back(shift(wet));

        // The film's areal mass comes back out of every harmonic's shift.
        EXPECT_NEAR(sauerbrey.areal_mass_ng_per_cm2(film_shifts.back().frequency_shift_hz, n),
                    film_load.film_ng_per_cm2, 0.02 * film_load.film_ng_per_cm2);
        // Under water the motional resonance moves as Kanazawa and Gordon say (see above),
        // but the detector sees it through the electrode capacitance C0: once the liquid's
        // resistance nears C0's reactance the amplitude peak lies further down (by 8 % at
        // the fundamental, by 60 % at the 5th). The application measures that peak.
        const double detector_shift = transmission_peak(water, n * f0, 6000).frequency_hz -
                                      transmission_peak(air, n * f0, 6000).frequency_hz;
        EXPECT_NEAR(water_shifts.back().frequency_shift_hz, detector_shift,
                    c.water_tolerance * std::fabs(detector_shift));
        // No size is checked here, just the sign: a liquid must add loss.
        EXPECT_GT(water_shifts.back().dissipation_shift, 0.0);
    }
    // Both reports use all four overtones. A rigid film shifts them in proportion to their number
    // and adds hardly any loss, so the Sauerbrey relation applies. Water breaks both conditions,
    // and each must be flagged on its own.
    const ValidityReport film = FilmValidity::assess(f0, film_shifts);
    EXPECT_TRUE(film.sauerbrey_applies()) << film.bandwidth_ratio << " " << film.overtone_spread;
    const ValidityReport liquid = FilmValidity::assess(f0, water_shifts);
    EXPECT_TRUE(liquid.bandwidth_ratio_exceeded) << liquid.bandwidth_ratio;
    EXPECT_TRUE(liquid.overtones_disagree) << liquid.overtone_spread;
}

TEST(SimulatedPorts, EveryLinkMeetsTheSameInstrument) {
    auto instrument = std::make_shared<SimulatedInstrument>(instant());
    LinkRegistry links;
    links.add(std::make_shared<SimulatedPorts>(instrument));
    auto first = links.create(simulated_port());
    // The cast proves that the registry chose the simulated provider, and stops the test before a
    // null link is used.
    ASSERT_NE(dynamic_cast<SimulatedLink*>(first.get()), nullptr);
    first->open();
    EXPECT_EQ(sweep_once(*first).status, ExchangeStatus::ok);
    first->close();
    const double after_first = instrument->clock_s();
    EXPECT_GT(after_first, 0.0);
    // A later run meets the same instrument, its clock (and crystal) going on.
    auto second = links.create(simulated_port());
    second->open();
    EXPECT_EQ(sweep_once(*second).status, ExchangeStatus::ok);
    EXPECT_GT(instrument->clock_s(), after_first);
}

TEST(SimulatedPorts, WithoutThemTheNameIsASerialPortLikeAnyOther) {
    LinkRegistry links;
    links.add(std::make_shared<SystemSerialPorts>());
    auto link = links.create(simulated_port());
    // Creating the link succeeds without touching a port. The missing device shows when the link
    // is opened.
    EXPECT_NE(dynamic_cast<QtSerialLink*>(link.get()), nullptr);
    EXPECT_THROW(link->open(), SerialLinkError);
}

}  // namespace
