#!/usr/bin/env bash
# CPU and memory of the windows while they monitor, measured on a virtual display (Xvfb):
# bench/bench_ui_monitor.cpp builds the three windows against the simulated K-5, fills the
# histories, then reads its own CPU time from /proc over MONITOR_SECONDS (default 60) of
# monitoring at the device's usual pace. Prints the share of one core used by the whole
# process (windows, acquisition and simulated device) and by its main (window) thread.
# HARMONICS (say 1,3,5,7,9) tracks those overtones of the calibration at once instead of
# one resonance.
#
#   bash bench/monitor_cpu.sh [MONITOR_SECONDS] [HARMONICS]
#
# MONITOR_PROFILE=FILE also records where the time goes while it measures, with perf
# (package linux-perf): `perf record -g` of the whole process over the measured seconds,
# read with `perf report -i FILE --no-children --sort dso,sym`; MONITOR_CALL_GRAPH=dwarf
# gives whole call chains through Qt's libraries (larger files).
#
# Needs xvfb (Debian package). BUILD_DIR (default build) names the build;
# LUNARO_BENCH_DISPLAY (default 71) the display number. Not run by ctest: it takes a few
# minutes and wants an otherwise idle machine.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=$(cd "${BUILD_DIR:-build}" && pwd)
display=":${LUNARO_BENCH_DISPLAY:-71}"
program="$build/bench/lunaro_bench_monitor"
command -v Xvfb >/dev/null || { echo "monitor_cpu: Xvfb is missing (package xvfb)" >&2; exit 2; }
[ -x "$program" ] || { echo "monitor_cpu: build the target lunaro_bench_monitor first" >&2; exit 2; }

Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
# Waited for, so that a run right after this one finds the display free again.
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true' EXIT
sleep 1
if [ -z "${MONITOR_PROFILE:-}" ]; then
    DISPLAY=$display QT_QPA_PLATFORM=xcb "$program" "$seconds" "${2:-}"
    exit
fi
command -v perf >/dev/null || { echo "monitor_cpu: perf is missing (package linux-perf)" >&2; exit 2; }
progress=$(mktemp)
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -f "$progress"' EXIT
DISPLAY=$display QT_QPA_PLATFORM=xcb "$program" "$seconds" "${2:-}" 2>"$progress" &
program_pid=$!
# The histories fill first; the profile starts with the measured seconds.
until grep -q "^monitor: measuring" "$progress"; do
    kill -0 "$program_pid" 2>/dev/null || { cat "$progress" >&2; exit 1; }
    sleep 0.2
done
perf record -q -F 999 --call-graph "${MONITOR_CALL_GRAPH:-fp}" -p "$program_pid" -o "$MONITOR_PROFILE" -- sleep "$seconds" >/dev/null 2>&1 || true
wait "$program_pid"
