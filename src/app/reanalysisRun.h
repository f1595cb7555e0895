#pragma once
#include "core/reanalysis.h"

#include <chrono>
#include <cstdint>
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
//   "Re-analysis ended: <n> exchanges, <m> rows"
//   "Re-analysis failed: <file>: <what is wrong>"       exit status 1, nothing written
class ReanalysisRun {
  public:
    // The exit status: 0 done, 1 failed.
    static int exec(ReanalysisOptions options);
};
