#!/usr/bin/env bash
# CPU and memory of the windowed program while it monitors: runs the three windows on a
# virtual display (Xvfb) against the simulated K-5, calibrates a 5 MHz crystal without
# windows first, presses START, waits for the warm-up, then reads the process's CPU time
# from /proc over MONITOR_SECONDS of monitoring (default 60) with full histories being
# drawn. Prints the share of one core used by the whole process and by its main (window)
# thread, and the resident memory at the end.
#
#   bash bench/monitor_cpu.sh [MONITOR_SECONDS]
#
# Needs xvfb and xdotool (Debian packages). BUILD_DIR (default build) names the build;
# LUNARO_BENCH_DISPLAY (default 71) the display number; LUNARO_BENCH_SCREEN the screen size
# (default 1920x1080x24). Not run by ctest: it takes more than a minute and wants an
# otherwise idle machine.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=$(cd "${BUILD_DIR:-build}" && pwd)
display=":${LUNARO_BENCH_DISPLAY:-71}"
screen=${LUNARO_BENCH_SCREEN:-1920x1080x24}
program="$build/src/lunaro"
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "monitor_cpu: $tool is missing" >&2; exit 2; }
done
[ -x "$program" ] || { echo "monitor_cpu: build $program first" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
finish() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

cp assets/* "$work/"
cd "$work"
"$program" --headless --simulate --source calibration --speed @5MHz_QCM >calibration.log 2>&1 ||
  { echo "monitor_cpu: calibration failed, see below" >&2; cat calibration.log >&2; exit 1; }

Xvfb "$display" -screen 0 "$screen" -nolisten tcp >xvfb.log 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xdotool -v >/dev/null 2>&1 && DISPLAY=$display xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

DISPLAY=$display "$program" --simulate >program.log 2>&1 &
program_pid=$!
control=""
for _ in $(seq 100); do
  control=$(DISPLAY=$display xdotool search --name "Setup/Control GUI" 2>/dev/null | head -1 || true)
  [ -n "$control" ] && break
  sleep 0.1
done
[ -n "$control" ] || { echo "monitor_cpu: the control window did not appear" >&2; exit 1; }
sleep 2  # the update check and the first layout

# START by keyboard: the source list has the focus, the port list follows, then START
# (the spin box and Clear Plots are disabled while idle).
DISPLAY=$display xdotool windowactivate --sync "$control" key --window "$control" Tab Tab space 2>/dev/null ||
  DISPLAY=$display xdotool windowfocus --sync "$control" key --window "$control" Tab Tab space
for _ in $(seq 50); do grep -q "Clicked START" program.log && break; sleep 0.1; done
grep -q "Clicked START" program.log || { echo "monitor_cpu: START was not pressed" >&2; cat program.log >&2; exit 1; }
sleep 15  # the 50-sweep warm-up, then monitoring

ticks=$(getconf CLK_TCK)
cpu_of() { awk '{print $14 + $15}' "$1"; }
process_before=$(cpu_of /proc/$program_pid/stat)
main_before=$(cpu_of /proc/$program_pid/task/$program_pid/stat)
start=$(date +%s.%N)
sleep "$seconds"
process_after=$(cpu_of /proc/$program_pid/stat)
main_after=$(cpu_of /proc/$program_pid/task/$program_pid/stat)
end=$(date +%s.%N)
rss_kb=$(awk '/^VmRSS/ {print $2}' /proc/$program_pid/status)
rows=$(cat logged_data/*.csv 2>/dev/null | wc -l)

awk -v p0="$process_before" -v p1="$process_after" -v m0="$main_before" -v m1="$main_after" \
    -v t0="$start" -v t1="$end" -v hz="$ticks" -v rss="$rss_kb" -v rows="$rows" 'BEGIN {
  wall = t1 - t0
  printf "monitoring for %.1f s, %d measurement-log rows in all\n", wall, rows
  printf "process CPU:     %5.1f %% of one core\n", 100 * (p1 - p0) / hz / wall
  printf "main thread CPU: %5.1f %% of one core\n", 100 * (m1 - m0) / hz / wall
  printf "resident memory: %.0f MB\n", rss / 1024
}'
