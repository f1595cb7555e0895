/*
 * Translates between the objects a run works with and the plain records its manifest keeps. The
 * plan, physics and stability functions come in pairs, one writing the record and one reading it
 * back, so a field added to one half must be added to the other or it is lost on the way. Two
 * further functions describe a measurement or a calibration at its start, and one rebuilds a sweep
 * from recorded reply bytes. Nothing is kept between calls; results depend on the arguments, the
 * program's constants and the overtone tables.
 */
#include "processors/recordedPlan.h"

#include "common/constants.h"
#include "common/overtoneTables.h"
#include "processors/calibrationProcess.h"
#include "protocol/replyText.h"

#include <algorithm>
#include <cmath>

namespace RecordedPlan {

ResonanceSettings settings_of(const SweepPlan& plan, std::size_t average) {
    ResonanceSettings s;
    s.name = plan.overtone_name;
    s.value = plan.overtone_value;
    s.start = plan.startF;
    s.stop = plan.stopF;
    // Kept for the record: plan_of does not read the step back but has with_band derive it from
    // the band and the number of points.
    s.step = plan.fStep;
    s.filter_window = plan.SG_window;
    s.spline_factor = plan.Spline_factor;
    s.average = static_cast<int>(average);
    return s;
}

SweepPlan plan_of(const ResonanceSettings& settings, int samples) {
    SweepPlan plan;
    plan.overtone_name = settings.name;
    plan.overtone_value = settings.value;
    // The length of readFREQ is how the sample count reaches with_band. A negative count becomes 0
    // here, as the cast to size_t would turn it into a huge length.
    plan.readFREQ.resize(static_cast<std::size_t>(std::max(samples, 0)));
    plan.SG_window = settings.filter_window;
    plan.Spline_factor = settings.spline_factor;
    // The same operations as SweepPlan::for_resonance, so the grid is the same to the bit.
    return plan.with_band(settings.start, settings.stop);
}

ConvertedSweep converted(const std::string& reply_bytes, std::size_t samples,
                         std::int64_t timestamp) {
    ConvertedSweep sweep;
    // Both conditions are needed. Bytes "1;2" without an 's' give an exchange failure, while the
    // same bytes with a stray 0xFF are not UTF-8 and go to the converter, whose own failure is
    // then the result.
    if (reply_bytes.find('s') == std::string::npos &&
        ReplyText::check_utf8(reply_bytes) != ReplyText::Utf8::invalid) {
        sweep.amplitude.assign(samples, 0.0);
        sweep.phase.assign(samples, 0.0);
        sweep.status = ExchangeStatus::exchange_failure;
        sweep.reason = "recorded reply ended without its terminator";
    } else {
        sweep = SweepReply::convert(reply_bytes, samples, true);
    }
    // Set after both branches, because the assignment from convert replaces the whole sweep, its
    // stamp included.
    sweep.timestamp = timestamp;
    return sweep;
}

RunDescription measurement(const std::vector<SweepPlan>& plans, std::size_t average,
                           const std::string& port, const std::vector<double>& peaks) {
    RunDescription run;
    SessionManifest& m = run.manifest;
    m.program_version = Constants::app_version;
    m.operation_mode = "measurement";
    m.port = port;
    m.crystal_type = OvertoneTables::crystal_for_peak_count(peaks.size()) == CrystalType::MHz5
                         ? CalibrationProcess::crystal_5MHz
                         : CalibrationProcess::crystal_10MHz;
    m.start_stamp = Constants::csv_filename();
    for (const SweepPlan& plan : plans) m.resonances.push_back(settings_of(plan, average));
    // One plan leaves the window at its default; two or more mark it as following, the same
    // condition by which SerialProcess::run hands limits to its tracks.
    if (plans.size() > 1) m.sweep_window = SessionManifest::following_window;
    run.calibration_path = OvertoneTables::calibration_path_for(peaks.size());
    run.peak_frequencies_path = Constants::cvs_peakfrequencies_path();
    return run;
}

RunDescription calibration(const std::string& port, const std::string& crystal_type) {
    RunDescription run;
    SessionManifest& m = run.manifest;
    m.program_version = Constants::app_version;
    m.operation_mode = "calibration";
    m.port = port;
    m.crystal_type = crystal_type;
    m.start_stamp = Constants::csv_filename();
    return run;
}

RecordedPhysics physics_of(const PhysicsSettings& physics) {
    RecordedPhysics r;
    r.quartz_acoustic_impedance = physics.quartz.acoustic_impedance;
    r.film_density_g_per_cm3 = physics.film.density_g_per_cm3;
    r.electrode_area_cm2 = physics.film.electrode_area_cm2;
    // Without a liquid the record's optional stays empty, and physics_from leaves its own empty in
    // turn, so absence survives the round trip.
    if (physics.liquid)
        r.liquid = RecordedPhysics::Liquid{physics.liquid->density_kg_per_m3,
                                           physics.liquid->viscosity_pa_s};
    return r;
}

PhysicsSettings physics_from(const RecordedPhysics& recorded) {
    PhysicsSettings p;
    p.quartz.acoustic_impedance = recorded.quartz_acoustic_impedance;
    p.film.density_g_per_cm3 = recorded.film_density_g_per_cm3;
    p.film.electrode_area_cm2 = recorded.electrode_area_cm2;
    if (recorded.liquid)
        p.liquid =
            NewtonianLiquid{recorded.liquid->density_kg_per_m3, recorded.liquid->viscosity_pa_s};
    return p;
}

RecordedStability stability_of(const StabilitySettings& stability) {
    RecordedStability recorded;
    recorded.window_s = stability.window_s;
    recorded.auto_reference_s = stability.auto_reference_s;
    recorded.drift_correction = stability.drift_correction;
    return recorded;
}

StabilitySettings stability_from(const std::optional<RecordedStability>& recorded) {
    StabilitySettings stability;
    if (!recorded) return stability;
    stability.window_s = recorded->window_s;
    stability.auto_reference_s = recorded->auto_reference_s;
    stability.drift_correction = recorded->drift_correction;
    return stability;
}

}  // namespace RecordedPlan
