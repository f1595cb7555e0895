// Cost of one simulated reply: the crystal model and the converter producing it, and the
// application converting it back.
#include "processors/sweepExchange.h"
#include "protocol/sweepReply.h"
#include "simulator/simulatedInstrument.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Times the two halves of a simulated exchange separately, for a short and a long sweep. Each band
// pairs a command of start, stop and step with its number of points, and the two must agree:
// (4997500 - 4989500) / 16 + 1 = 501 and (6000000 - 1000000) / 1000 + 1 = 5001. The point count
// also scales the reported rate, which is therefore in points, not replies.
struct Band {
    const char* command;
    std::size_t samples;
};
const Band measurement_band{"4989500.0;4997500.0;16", 501};
const Band calibration_section{"1000000;6000000;1000", 5001};

SimulatedInstrument make_instrument() {
    InstrumentSettings settings;
    settings.point_time_s = 0.0;
    return SimulatedInstrument(settings);
}

void BM_GenerateReply(benchmark::State& state, Band band) {
    SimulatedInstrument instrument = make_instrument();
    for (auto _ : state) benchmark::DoNotOptimize(instrument.reply_to(band.command));
    state.SetItemsProcessed(state.iterations() * std::int64_t(band.samples));
}

void BM_ConvertReply(benchmark::State& state, Band band) {
    SimulatedInstrument instrument = make_instrument();
    // Made once before the loop, so that only the conversion is timed, on the same bytes in each
    // iteration.
    const std::string reply = instrument.reply_to(band.command).bytes;
    for (auto _ : state)
        benchmark::DoNotOptimize(SweepReply::convert(reply, band.samples, band.samples == 501));
    state.SetItemsProcessed(state.iterations() * std::int64_t(band.samples));
}

BENCHMARK_CAPTURE(BM_GenerateReply, measurement_501, measurement_band);
BENCHMARK_CAPTURE(BM_GenerateReply, calibration_5001, calibration_section);
BENCHMARK_CAPTURE(BM_ConvertReply, measurement_501, measurement_band);
BENCHMARK_CAPTURE(BM_ConvertReply, calibration_5001, calibration_section);

}  // namespace
