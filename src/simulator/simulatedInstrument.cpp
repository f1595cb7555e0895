/*
 * Turns one sweep command into the bytes the simulated device sends back. reply_to parses the
 * command and takes the fault due, sweep_lines steps the crystal model through the requested
 * frequencies and writes noisy converter counts, and spoil damages the finished text where the
 * fault asks for it. The clock moves on afterwards; temperature and frequency shift are computed
 * from it, so the crystal stands still between sweeps. One mutex guards settings, model,
 * generators, faults and clock: the public side takes it, and the private helpers expect it held
 * and must not lock it again.
 */
#include "simulator/simulatedInstrument.h"

#include "protocol/converterCounts.h"
#include "protocol/sweepRequest.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double room_temperature = 25.0;

// The temperature as the device prints it: two decimals, built from integers so that no
// locale can turn the point into a comma.
std::string two_decimals(double value) {
    // Rounding comes before the sign is chosen, so -0.004 gives "0.00", not "-0.00"; -0.5 becomes
    // -50 hundredths and prints "-0.50", though its whole part is 0.
    const long long hundredths = std::llround(value * 100);
    const long long whole = std::llabs(hundredths) / 100;
    const long long fraction = std::llabs(hundredths) % 100;
    return std::string(hundredths < 0 ? "-" : "") + std::to_string(whole) + "." +
           (fraction < 10 ? "0" : "") + std::to_string(fraction);
}

// Water at t °C, from correlations other than those the compensation uses, so that the
// simulated crystal checks it: the viscosity of J. Kestin, M. Sokolov, W. A. Wakeham,
// J. Phys. Chem. Ref. Data 7 (1978) 941 (as the CRC Handbook gives it, from 1.002 mPa s at
// 20 °C) and the density of M. Tanaka et al., Metrologia 38 (2001) 301.
NewtonianLiquid water_at(double t) {
    const double d = 20.0 - t;
    const double viscosity =
        1.002e-3 * std::pow(10.0, d / (t + 96.0) * (1.2364 - 1.37e-3 * d + 5.7e-6 * d * d));
    const double density = 999.97495 * (1.0 - (t - 3.983035) * (t - 3.983035) * (t + 301.797) /
                                                  (522528.9 * (t + 69.34881)));
    return {density, viscosity};
}

CrystalParameters crystal_of(const InstrumentSettings& settings,
                             std::optional<double> temperature_c = std::nullopt) {
    // Without a temperature the liquid keeps its stated values; only sweep_lines passes one.
    CrystalParameters parameters = CrystalParameters::for_type(settings.crystal);
    parameters.load = settings.load;
    if (temperature_c && settings.liquid_follows_temperature && parameters.load.liquid)
        parameters.load.liquid = water_at(*temperature_c);
    parameters.set_circuit(settings.circuit);
    return parameters;
}

}  // namespace

// Neighbouring seeds (5, 6 and 7 by default) give each generator a sequence of its own, repeatable
// from the one setting.
SimulatedInstrument::SimulatedInstrument(InstrumentSettings settings)
    : settings_(settings),
      model_(crystal_of(settings)),
      rng_(settings.seed),
      garbage_rng_(settings.seed + 1),
      frequency_rng_(settings.seed + 2) {}

void SimulatedInstrument::configure(const InstrumentSettings& settings) {
    // One lock covers the whole reset, so a sweep on another thread sees either the old crystal or
    // the new one, never a mixture.
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = settings;
    model_ = CrystalModel(crystal_of(settings));
    rng_.seed(settings.seed);
    garbage_rng_.seed(settings.seed + 1);
    frequency_rng_.seed(settings.seed + 2);
    clock_s_ = 0.0;
    fault_ = ReplyFault::none;
    fault_replies_ = 0;
    fault_after_ = 0;
    port_present_ = true;
}

InstrumentSettings SimulatedInstrument::settings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
}

void SimulatedInstrument::set_point_time(double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Negative values and NaN fail the comparison and become 0, which reply_to takes as sending
    // without delay.
    settings_.point_time_s = seconds > 0 ? seconds : 0.0;
}

void SimulatedInstrument::set_delivery(Delivery delivery) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.delivery = delivery;
}

void SimulatedInstrument::set_mass_rate(double hz_per_s) {
    std::lock_guard<std::mutex> lock(mutex_);
    // shift_at multiplies the rate by the whole clock, so a change also counts for the time gone
    // by: from 0 to 2 Hz/s at 100 s moves the fundamental down 200 Hz at once.
    settings_.mass_rate_hz_per_s = hz_per_s;
}

void SimulatedInstrument::set_load(const CrystalLoad& load) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.load = load;
    // The model is built from the load, so it must be made anew; clock and generators are left
    // alone.
    model_ = CrystalModel(crystal_of(settings_));
}

void SimulatedInstrument::set_reply_fault(ReplyFault fault, int replies, int after) {
    std::lock_guard<std::mutex> lock(mutex_);
    // With replies 2 and after 3, three replies go out whole, two are spoilt and the rest are
    // whole again.
    fault_ = fault;
    fault_replies_ = replies;
    fault_after_ = after > 0 ? after : 0;
}

void SimulatedInstrument::set_port_present(bool present) {
    std::lock_guard<std::mutex> lock(mutex_);
    port_present_ = present;
}

bool SimulatedInstrument::port_present() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return port_present_;
}

double SimulatedInstrument::clock_s() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return clock_s_;
}

double SimulatedInstrument::temperature_c() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return temperature_at(clock_s_);
}

double SimulatedInstrument::fundamental_hz() const {
    // No lock here: resonance_hz takes the mutex, which is not recursive.
    return resonance_hz(1);
}

double SimulatedInstrument::resonance_hz(int harmonic) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The frequency noise of single sweeps is left out, so this is the value they scatter around.
    return model_.series_resonance_hz(harmonic, shift_at(clock_s_, temperature_at(clock_s_)));
}

double SimulatedInstrument::half_bandwidth_hz(int harmonic) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return model_.half_bandwidth_hz(harmonic);
}

// Depends on the clock alone. At t = 0 the slow cycle is zero and the ripple gives 0.05 sin(1), so
// a run starts near 25.04 °C.
double SimulatedInstrument::temperature_at(double t) const {
    // A slow room cycle with a faster ripple of the instrument's own regulation.
    return room_temperature + settings_.temperature_swing_k * std::sin(2 * pi * t / 1800.0) +
           0.05 * std::sin(2 * pi * t / 97.0 + 1.0);
}

double SimulatedInstrument::shift_at(double t, double temperature) const {
    // In Hz of the fundamental: at 5 MHz and -0.5 ppm/K, 0.2 K above room temperature gives -0.5
    // Hz.
    const double thermal = model_.parameters().fundamental_hz * settings_.ppm_per_kelvin * 1e-6 *
                           (temperature - room_temperature);
    return thermal - settings_.mass_rate_hz_per_s * t;
}

// Counts down on each call, so it must be called exactly once per sweep reply.
ReplyFault SimulatedInstrument::take_fault() {
    if (fault_ == ReplyFault::none || fault_replies_ == 0) return ReplyFault::none;
    if (fault_after_ > 0) {
        --fault_after_;
        return ReplyFault::none;
    }
    // A negative count is left as it is, which keeps the fault on until it is set again.
    if (fault_replies_ > 0) --fault_replies_;
    return fault_;
}

std::string SimulatedInstrument::sweep_lines(const SweepRequest& request, ReplyFault fault) {
    // Temperature and shift are fixed once for the whole sweep; the clock does not move between
    // its points.
    const double temperature = temperature_at(clock_s_);
    if (settings_.liquid_follows_temperature && settings_.load.liquid)
        model_ = CrystalModel(crystal_of(settings_, temperature));
    std::normal_distribution<double> standard(0.0, 1.0);
    const double shift =
        shift_at(clock_s_, temperature) +
        (settings_.frequency_noise_hz > 0 ? settings_.frequency_noise_hz * standard(frequency_rng_)
                                          : 0.0);
    const bool noisy = settings_.noise_counts > 0;
    auto draw = [&] { return noisy ? settings_.noise_counts * standard(rng_) : 0.0; };

    std::size_t lines = request.points;
    if (fault == ReplyFault::stops_midway) lines = request.points / 2;
    const std::size_t spoilt_line = request.points / 2;

    std::string text;
    text.reserve(lines * 10 + 16);
    for (std::size_t i = 0; i < lines; ++i) {
        const double f = request.frequency(i);
        const DetectorReading reading = model_.response(f, shift);
        // Amplitude draws its noise before phase; swapping the two statements would change every
        // reply of a given seed. Both are drawn even for a spoilt line, so the lines after it keep
        // their values.
        const int amplitude = ConverterCounts::from_gain_db(reading.gain_db, draw());
        const int phase = ConverterCounts::from_phase_deg(reading.phase_deg, draw());
        if (i == spoilt_line && fault == ReplyFault::truncated_line) {
            text += std::to_string(amplitude) + "\n";
        } else if (i == spoilt_line && fault == ReplyFault::non_numeric_field) {
            text += "x;" + std::to_string(phase) + "\n";
        } else {
            text += std::to_string(amplitude) + ";" + std::to_string(phase) + "\n";
        }
    }
    if (fault == ReplyFault::stops_midway) return text;
    // The extra line repeats the last one, so the noise stays that of a whole reply.
    if (fault == ReplyFault::too_many_lines && request.points > 0)
        text += text.substr(text.rfind('\n', text.size() - 2) + 1);
    // The sensor resolves 0.01 degrees; a little reading noise on top of the drift.
    text += two_decimals(temperature + (noisy ? 0.004 * standard(rng_) : 0.0)) + "\n";
    if (fault == ReplyFault::never_ends) return text;
    text += fault == ReplyFault::line_end_after_s ? "s\n" : "s";
    // Faults already worked into the text above pass through spoil unchanged.
    return spoil(std::move(text), request.points, fault);
}

std::string SimulatedInstrument::spoil(std::string reply, std::size_t points, ReplyFault fault) {
    // Where data line i begins.
    auto line_start = [&reply](std::size_t i) {
        std::size_t at = 0;
        for (std::size_t n = 0; n < i && at != std::string::npos; ++n) {
            at = reply.find('\n', at);
            if (at != std::string::npos) ++at;
        }
        return at == std::string::npos ? reply.size() : at;
    };
    const std::size_t middle = points / 2;
    switch (fault) {
        case ReplyFault::stray_s_before:
            return "s" + reply;
        case ReplyFault::stray_s_inside: {
            const std::size_t at = line_start(middle);
            // Two characters into the line, "1234;567" becomes "12s34;567"; the minimum keeps the
            // position within the reply.
            return reply.insert(at + std::min<std::size_t>(2, reply.size() - at), "s");
        }
        case ReplyFault::stray_s_after:
            return reply + "s";
        case ReplyFault::random_bytes: {
            // Drawn as int because the standard does not allow char types here. The bytes may
            // include "\n" or "s", so the damage differs from reply to reply.
            std::uniform_int_distribution<int> byte(0, 255);
            std::string garbage(16, '\0');
            for (char& c : garbage) c = static_cast<char>(byte(garbage_rng_));
            return reply.insert(line_start(middle), garbage);
        }
        case ReplyFault::short_reply:
            // Cuts from the middle line up to the temperature line: of 501 data lines the first
            // 250 stay.
            return reply.erase(line_start(middle), line_start(points) - line_start(middle));
        case ReplyFault::only_s:
            return "s";
        default:
            return reply;
    }
}

ReplyPlan SimulatedInstrument::reply_to(const std::string& command_line) {
    std::lock_guard<std::mutex> lock(mutex_);
    ReplyPlan plan;
    plan.delivery = settings_.delivery;
    // Drawn before parsing, so a refused command also moves the noise sequence on by one value.
    plan.chunk_seed = rng_();
    const auto request = SweepRequest::parse(command_line, max_points);
    // A refused command neither uses up a fault nor advances the clock.
    if (!request) {
        plan.bytes = "s";
        return plan;
    }
    // Must come before the clock advances, since the sweep is computed for the time at which it
    // starts.
    plan.bytes = sweep_lines(*request, take_fault());
    plan.duration_s = double(request->points) * settings_.point_time_s;
    // Replies sent without delay still advance the clock as if the instrument had swept.
    const double point_time =
        settings_.point_time_s > 0 ? settings_.point_time_s : settings_.unpaced_point_time_s;
    // The full number of points counts even when a fault cut the reply short: 501 points at 0.0004
    // s add 0.2004 s.
    clock_s_ += double(request->points) * point_time;
    return plan;
}
