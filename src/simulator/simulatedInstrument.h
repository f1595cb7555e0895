#pragma once
#include "simulator/crystalModel.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>

struct SweepRequest;

// How a reply is spoilt, for exercising the application's failure handling.
enum class ReplyFault {
    none,
    never_ends,         // data and temperature lines, but no "s"
    stops_midway,       // half the data lines, then silence
    truncated_line,     // the middle data line holds the amplitude only
    non_numeric_field,  // the middle data line's amplitude is "x"
    line_end_after_s,   // "s\n" instead of "s"
    too_many_lines,     // one data line more than points were asked for
    // Spoilt on the way: the whole reply is made (noise and clock advance as for a good
    // one), then bytes are lost or added.
    stray_s_before,  // an "s" ahead of the reply
    stray_s_inside,  // an "s" in the middle data line
    stray_s_after,   // an "s" after the terminator
    random_bytes,    // 16 random bytes ahead of the middle data line
    short_reply,     // only the first half of the data lines, then temperature and "s"
    only_s,          // the terminator alone
};

// How the reply bytes reach the receiver.
enum class Delivery {
    paced,          // evenly over the sweep time (at once when the sweep time is zero)
    byte_by_byte,   // at most one byte per poll of the receiver
    random_chunks,  // 1 to 64 bytes per poll
};

struct InstrumentSettings {
    CrystalType crystal = CrystalType::MHz5;
    double point_time_s = 0.0004;     // per sweep point: ~0.2 s for 501, ~2 s for 5001
    double noise_counts = 1.2;        // converter noise, standard deviation
    double mass_rate_hz_per_s = 0.0;  // fundamental frequency lost to mass loading
    CrystalLoad load;                 // film and liquid on the crystal from the start
    CrystalCircuit circuit;           // C0, source and load resistors, detector gain
    double ppm_per_kelvin = -0.5;     // frequency change with temperature
    // The amplitude of the slow room cycle (1800 s), K; a temperature calibration needs a
    // wider one than a room gives. The instrument's own ripple (±0.05 K, 97 s) stays.
    double temperature_swing_k = 0.2;
    // A liquid on the crystal takes the temperature: its density and viscosity follow it
    // (water's, whatever the liquid's values at 20 °C), so the Kanazawa-Gordon load moves
    // with the cycle. Off: the liquid keeps its stated values.
    bool liquid_follows_temperature = false;
    // A white frequency noise of the fundamental (harmonic n n times as much, so f_n / n
    // scatters by this much), standard deviation per sweep, Hz; from a sequence of its own,
    // so the converter's noise stays as it was.
    double frequency_noise_hz = 0.0;
    // How far the clock goes per sweep point when replies go out at once (point_time_s 0):
    // a test takes hours of the crystal's time in minutes of its own.
    double unpaced_point_time_s = 0.0004;
    std::uint64_t seed = 5;
    Delivery delivery = Delivery::paced;
};

// A reply as the instrument sends it: the bytes, and how long sending them takes.
struct ReplyPlan {
    std::string bytes;
    double duration_s = 0.0;
    Delivery delivery = Delivery::paced;
    std::uint64_t chunk_seed = 0;
};

// The simulated K-5: a crystal, a clock that advances with every sweep (temperature drift
// and mass loading follow it), the converter with its noise, and the fault settings.
// One instance stands behind the simulated port of a run context (SimulatedPorts), so
// that a calibration and the measurements after it see the same crystal. Thread-safe:
// the user-interface thread may change settings while an acquisition thread sweeps.
class SimulatedInstrument {
  public:
    static constexpr std::size_t max_points = 200001;

    explicit SimulatedInstrument(InstrumentSettings settings = {});

    // New settings start a new crystal: clock, noise sequence and faults start afresh and
    // the port is present again.
    void configure(const InstrumentSettings& settings);
    InstrumentSettings settings() const;

    void set_point_time(double seconds);
    void set_delivery(Delivery delivery);
    void set_mass_rate(double hz_per_s);
    // Puts a film or a liquid on the crystal (or takes them off) while the clock goes on,
    // as a user does between a calibration in air and a measurement under liquid.
    void set_load(const CrystalLoad& load);
    // Spoils the next `replies` replies, or every reply while `replies` is negative; with
    // `after`, only once that many more replies have gone out whole.
    void set_reply_fault(ReplyFault fault, int replies = -1, int after = 0);
    // A vanished port: every link operation fails and port lists omit it.
    void set_port_present(bool present);
    bool port_present() const;

    // Answers one command line (without its "\n"). A line that is not a usable sweep
    // command is answered with the terminator alone.
    ReplyPlan reply_to(const std::string& command_line);

    // The instrument's own state, for tests and the console of the device program.
    double clock_s() const;
    double temperature_c() const;
    double fundamental_hz() const;  // resonance_hz(1)
    // Where harmonic n resonates now: shifted by temperature, mass and liquid; NaN for a
    // harmonic the crystal does not have.
    double resonance_hz(int harmonic) const;
    // Harmonic n's half bandwidth R / (4 pi L) as the load makes it, Hz; NaN for a harmonic
    // the crystal does not have.
    double half_bandwidth_hz(int harmonic) const;

  private:
    double temperature_at(double t) const;
    double shift_at(double t, double temperature) const;
    std::string sweep_lines(const SweepRequest& request, ReplyFault fault);
    std::string spoil(std::string reply, std::size_t points, ReplyFault fault);
    ReplyFault take_fault();

    mutable std::mutex mutex_;
    InstrumentSettings settings_;
    CrystalModel model_;
    std::mt19937_64 rng_;
    std::mt19937_64 garbage_rng_;  // apart from rng_, so a spoilt reply draws the same noise
    std::mt19937_64 frequency_rng_;
    double clock_s_ = 0.0;
    ReplyFault fault_ = ReplyFault::none;
    int fault_replies_ = 0;
    int fault_after_ = 0;  // whole replies still to go before the fault begins
    bool port_present_ = true;
};
