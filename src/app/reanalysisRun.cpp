/*
 * Runs a re-analysis from the console: draws its progress, logs the files it produced, then makes
 * the optional export and plots. The outcome becomes the exit status: 0, `export_failed_status`
 * when only the export or the plots failed, or 1 when the re-analysis itself did.
 */
#include "app/reanalysisRun.h"

#include "common/console.h"
#include "common/consoleProgressBar.h"
#include "common/logger.h"

#include <cmath>

namespace {

// Redraws at most this often: a fast re-analysis would spend its time on the console.
constexpr double redraw_s = 0.25;

}  // namespace

ReanalysisProgress::ReanalysisProgress() : started_(Clock::now()), drawn_(started_) {}

double ReanalysisProgress::elapsed_s() const {
    return std::chrono::duration<double>(Clock::now() - started_).count();
}

std::string ReanalysisProgress::render(std::uint64_t done, std::uint64_t total, double elapsed_s) {
    const int maximum = static_cast<int>(std::max<std::uint64_t>(total, 1) % 2000000000);
    // The bar is capped at its maximum while the text shows the true counts.
    const int value =
        static_cast<int>(std::min<std::uint64_t>(done, static_cast<std::uint64_t>(maximum)));
    // Averaged over the whole run: 300 sweeps in 1.5 s give 200 sweeps/s. At zero elapsed time it
    // is 0, which avoids a division by zero.
    const double rate = elapsed_s > 0.0 ? static_cast<double>(done) / elapsed_s : 0.0;
    return ConsoleProgressBar::render(value, maximum, static_cast<long>(elapsed_s)) + "  " +
           std::to_string(done) + "/" + std::to_string(total) + " sweeps  " +
           std::to_string(static_cast<long long>(std::lround(rate))) + " sweeps/s";
}

void ReanalysisProgress::update(std::uint64_t done, std::uint64_t total) {
    // The counts are stored even when drawing is skipped, so finish() shows the latest ones.
    done_ = done;
    total_ = total;
    const Clock::time_point now = Clock::now();
    // The first call always draws; later ones wait until the interval has passed.
    if (shown_ && std::chrono::duration<double>(now - drawn_).count() < redraw_s) return;
    drawn_ = now;
    shown_ = true;
    Console::overwrite(render(done_, total_, elapsed_s()));
}

// Draws without regard to the interval, so the final counts are not lost; a total of 0 prints
// nothing.
void ReanalysisProgress::finish() {
    if (total_ == 0) return;
    Console::line(render(done_, total_, elapsed_s()));
}

int ReanalysisRun::exec(ReanalysisOptions options, const Extras& extras) {
    Logger::report_info("Re-analysing: " + options.recording);
    ReanalysisProgress progress;
    // The callback refers to the local `progress`, which outlives the run() call below.
    options.progress = [&progress](std::uint64_t done, std::uint64_t total) {
        progress.update(done, total);
    };
    try {
        const ReanalysisOutcome outcome = Reanalysis::run(options);
        progress.finish();
        for (const std::string& log : outcome.logs) Logger::report_info("Measurement log: " + log);
        if (!outcome.combined_log.empty())
            Logger::report_info("Overtone log: " + outcome.combined_log);
        if (!outcome.markers.empty()) Logger::report_info("Markers: " + outcome.markers);
        Logger::report_info("Settings used: " + outcome.manifest_path);
        int status = 0;
        // Without a combined log there is nothing to export or plot; both are skipped and the
        // status stays 0.
        if (extras.export_format && !outcome.combined_log.empty()) {
            try {
                Logger::report_info(
                    "Exported: " +
                    CombinedExport::export_beside(outcome.combined_log, *extras.export_format));
            } catch (const CombinedExportError& e) {
                Logger::report_warning(std::string("Export failed: ") + e.what());
                // A failed export does not end the function: the plots are still tried and the
                // closing totals still logged.
                status = export_failed_status;
            }
        }
        if (extras.save_plots && !outcome.combined_log.empty())
            if (const auto failure =
                    extras.save_plots(FinishedRun{outcome.combined_log, outcome.manifest.markers,
                                                  outcome.combined_clock_start_us})) {
                Logger::report_warning("Plots not saved: " + *failure);
                status = export_failed_status;
            }
        Logger::report_info("Re-analysis ended: " + std::to_string(outcome.exchanges) +
                            " exchanges, " + std::to_string(outcome.rows) + " rows");
        return status;
    } catch (const ReanalysisError& e) {
        // Prints the last counts before the warning, so the log shows how far the run came.
        progress.finish();
        Logger::report_warning(std::string("Re-analysis failed: ") + e.what());
        return 1;
    }
}
