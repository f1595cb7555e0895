#pragma once
#include "core/combinedExport.h"
#include "core/finishedRun.h"
#include "core/reanalysis.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The console's view of a re-analysis: one progress line redrawn in place, a few times a
// second, with the sweeps done, the total and the rate, ended with a line feed.
class ReanalysisProgress {
  public:
    ReanalysisProgress();
    void update(std::uint64_t done, std::uint64_t total);
    void finish();

    // One frame without the tag, e.g.
    // ">>>>>                     20% 0:00:03  2000/10000 sweeps  2100 sweeps/s".
    static std::string render(std::uint64_t done, std::uint64_t total, double elapsed_s);

  private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point started_, drawn_;
    std::uint64_t done_ = 0, total_ = 0;
    bool shown_ = false;
    double elapsed_s() const;
};

// `lunaro --reanalyse DIR`: runs the re-analysis and says how it went.
//   "Re-analysing: <DIR>"
//   "Measurement log: <path>"                           one per resonance with rows
//   "Settings used: <path>"                             the output's manifest
//   "Exported: <path>"                                  with an export format
//   "Re-analysis ended: <n> exchanges, <m> rows"
//   "Re-analysis failed: <file>: <what is wrong>"       exit status 1, nothing written
//   "Export failed: <why>"                              exit status 3, the logs written
//   "Plots not saved: <why>"                            exit status 3, the logs written
class ReanalysisRun {
  public:
    // What the program adds to the re-analysis's own files: the combined log as a table
    // for other programs.
    struct Extras {
        std::optional<CombinedExport::Format> export_format;
        // Its figures: why they could not be saved, or nullopt (as HeadlessOptions).
        std::function<std::optional<std::string>(const FinishedRun&)> save_plots;
    };
    static constexpr int export_failed_status = 3;
    // The exit status: 0 done, 1 failed, 3 done but the export failed.
    static int exec(ReanalysisOptions options, const Extras& extras = {});
};
