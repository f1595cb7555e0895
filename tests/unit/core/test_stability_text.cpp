// The stability as the markers and the headless console say it.
#include "core/overtoneLog.h"
#include "core/stabilityText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the exact wording StabilityText gives a harmonic's verdict, drift and noise, in the short
// marker and in the longer status line. The caller of figures() picks those values, while the ±
// figure and the two D figures stay fixed and so read the same in both status entries.
HarmonicStability figures(int harmonic, StabilityVerdict verdict, double drift, double noise) {
    HarmonicStability s;
    s.harmonic = harmonic;
    s.verdict = verdict;
    s.drift_hz_per_h = drift;
    s.drift_se_hz_per_h = 0.123;
    s.noise_hz = noise;
    s.drift_d_per_h = 1.23e-8;
    s.noise_d = 3.1e-8;
    return s;
}

}  // namespace

TEST(StabilityText, AMarkerSaysTheVerdictWithTwoDecimalsAtMost) {
    EXPECT_EQ(StabilityText::marker(figures(3, StabilityVerdict::stable, 0.4, 0.07)),
              "baseline stable: n = 3 drift 0.4 Hz/h, noise 0.07 Hz");
    // Rounds to two decimals and drops a trailing zero: -1.234 reads -1.23, and 0.2049 becomes
    // 0.20, written 0.2.
    EXPECT_EQ(StabilityText::marker(figures(5, StabilityVerdict::unstable, -1.234, 0.2049)),
              "baseline unstable: n = 5 drift -1.23 Hz/h, noise 0.2 Hz");
}

TEST(StabilityText, TheReferenceSetByItselfSaysForHowLong) {
    // The argument is in seconds: 90 / 60 gives 1.5 min.
    EXPECT_EQ(StabilityText::automatic_reference(90.0),
              "Set Reference by itself: every harmonic stable for 1.5 min");
    // Never the user's own marker, which an old recording's re-analysis takes for a press.
    EXPECT_NE(StabilityText::automatic_reference(0.0), OvertoneLog::reference_set_marker);
}

TEST(StabilityText, TheStatusLineHoldsEveryHarmonic) {
    // D figures are shown in units of 1e-6 with three decimals, so 1.23e-8 reads 0.012e-6.
    EXPECT_EQ(StabilityText::status_line(3, {figures(1, StabilityVerdict::settling, 0.4, 0.07),
                                             figures(3, StabilityVerdict::stable, NAN, 0.07)}),
              "Baseline at 3 min: n=1 settling, drift 0.4 ± 0.12 Hz/h, noise 0.07 Hz, D drift "
              "0.012e-6/h, noise 0.031e-6; n=3 stable, drift nan ± 0.12 Hz/h, noise 0.07 Hz, D "
              "drift 0.012e-6/h, noise 0.031e-6");
}
