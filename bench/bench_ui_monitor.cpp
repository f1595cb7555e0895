// The windowed program while it monitors, with full histories: builds the three windows
// against the simulated K-5 in this process (as `lunaro --simulate` does), calibrates a
// 5 MHz crystal through the windows, starts a measurement with the device at full speed
// until the histories are full (16363 samples), slows the device to its usual pace (about
// five sweeps a second) and then reads this process's CPU time from /proc over the given
// seconds of monitoring. Run it through bench/monitor_cpu.sh, which gives it a virtual
// display; it prints the share of one core used by the process and by its main (window)
// thread, and the resident memory. With HARMONICS (say 1,3,5,7,9) the measurement tracks
// those overtones of the calibration at once, and the histories are full when every
// overtone's is.
//   lunaro_bench_monitor [MONITOR_SECONDS] [HARMONICS]

#include "common/console.h"
#include "common/constants.h"
#include "core/worker.h"
#include "simulator/simulatedInstrument.h"
#include "simulator/simulatedPorts.h"
#include "ui/mainWindow.h"
#include "ui/overtoneChoice.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

// Runs the event loop until `done` holds or the limit has passed.
bool run_until(const std::function<bool()>& done, int limit_s) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(limit_s * 1000, &loop, &QEventLoop::quit);
    poll.start(100);
    loop.exec();
    return done();
}

void run_for(int seconds) {
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
}

// User plus system time of a /proc stat file, in clock ticks.
long long cpu_ticks(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    // The command name in parentheses may hold blanks: count fields after its end.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stoll(field);
        if (i == 15) {
            stime = std::stoll(field);
            break;
        }
    }
    return utime + stime;
}

// "1,3,5" as harmonics; empty for none.
std::vector<int> harmonics_of(const char* text) {
    std::vector<int> harmonics;
    for (const QString& n : QString(text).split(',', Qt::SkipEmptyParts))
        harmonics.push_back(n.trimmed().toInt());
    return harmonics;
}

long resident_kb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const std::vector<int> harmonics = harmonics_of(argc > 2 ? argv[2] : "");
    QTemporaryDir scratch;
    QDir::setCurrent(scratch.path());
    QDir().mkpath(Constants::csv_export_path);
    std::ostringstream console;  // the run's console lines are not what is measured
    Console::set_stream(&console);

    InstrumentSettings settings;
    settings.crystal = CrystalType::MHz5;
    settings.point_time_s = 0.0;
    auto instrument = std::make_shared<SimulatedInstrument>(settings);
    RunContext context;
    context.links.add(std::make_shared<SimulatedPorts>(instrument));

    MainWindow window(context);
    Ui_Controls& ui = window.controls_window().ui1;
    ui.cBox_Source->setCurrentIndex(static_cast<int>(SourceType::calibration));
    ui.cBox_Speed->setCurrentIndex(ui.cBox_Speed->findText("@5MHz_QCM"));
    ui.pButton_Start->click();
    if (!run_until([&] { return !window.run_active(); }, 300)) {
        std::fprintf(stderr, "monitor: the calibration did not end\n");
        return 1;
    }
    ui.cBox_Source->setCurrentIndex(static_cast<int>(SourceType::serial));
    if (harmonics.size() > 1) {
        OvertoneChoice choice;
        choice.several = true;
        choice.harmonics = harmonics;
        window.set_overtone_choice(choice);
    }
    ui.pButton_Start->click();
    const std::size_t tracks = window.worker().tracked().size();
    if (tracks != std::max<std::size_t>(harmonics.size(), 1)) {
        std::fprintf(stderr, "monitor: the calibration offers not every harmonic asked for\n");
        return 1;
    }
    std::fprintf(stderr, "monitor: filling the histories of %zu resonance(s) at full speed...\n",
                 tracks);
    // The histories fill in turn: the last resonance's is the last to be full.
    const auto filled = [&] {
        return std::isfinite(
            window.worker().history(tracks - 1, Worker::HistoryValue::time).back());
    };
    const bool full = run_until(filled, 3600);
    if (!full || !window.run_active()) {
        std::fprintf(stderr, "monitor: the histories did not fill\n");
        return 1;
    }
    instrument->set_point_time(settings.point_time_s = 0.0004);
    run_for(5);  // the sweep in progress ends, the usual pace sets in

    const std::string main_thread =
        "/proc/self/task/" + std::to_string(::syscall(SYS_gettid)) + "/stat";
    const long long hz = ::sysconf(_SC_CLK_TCK);
    const long long process_before = cpu_ticks("/proc/self/stat");
    const long long main_before = cpu_ticks(main_thread);
    const double sweeps_before = double(window.worker().get_ser_error()[2]);
    // A profiler attached from here on sees the monitoring only (monitor_cpu.sh).
    std::fprintf(stderr, "monitor: measuring %d s\n", seconds);
    std::fflush(stderr);
    run_for(seconds);
    const long long process_after = cpu_ticks("/proc/self/stat");
    const long long main_after = cpu_ticks(main_thread);
    const double sweeps = double(window.worker().get_ser_error()[2]) - sweeps_before;
    const long rss = resident_kb();
    window.stop();

    std::printf("resonances tracked: %zu\n", tracks);
    std::printf("monitoring %d s with full histories, %.0f sweeps (%.1f per second)\n", seconds,
                sweeps, sweeps / seconds);
    std::printf("process CPU:     %5.1f %% of one core\n",
                100.0 * double(process_after - process_before) / double(hz) / seconds);
    std::printf("main thread CPU: %5.1f %% of one core\n",
                100.0 * double(main_after - main_before) / double(hz) / seconds);
    std::printf("resident memory: %.0f MB\n", double(rss) / 1024.0);
    Console::set_stream(nullptr);
    Worker::join_all_runs();
    return 0;
}
