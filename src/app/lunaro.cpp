#include "app/lunaro.h"

#include "common/architecture.h"
#include "common/console.h"
#include "common/logger.h"
#include "core/constants.h"
#include "processors/portDiscovery.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// --- seam: the toolkit's application object -------------------------------------------
// A console application object until the windowed front end exists; the user-interface
// side replaces this with QApplication (same argument list, same lifetime).
std::unique_ptr<QCoreApplication> create_application(int& argc, char** argv) {
    return std::make_unique<QCoreApplication>(argc, argv);
}

}  // namespace

Arguments LUNARO::_init_logger(int argc, char** argv) {
    Arguments args;
    args.create(argc, argv);
    args.set_user_log_level();
    return args;
}

LUNARO::LUNARO(int argc, char** argv)
    : _args(_init_logger(argc, argv)), _argc(argc), _argv(argv, argv + argc) {
    _argv.push_back(nullptr);
    PortDiscovery::set_simulation(_args.get_simulate());
    _app = create_application(_argc, _argv.data());
#if defined(_WIN32)
    SetConsoleTitleW(L"Real-Time Lunaro GUI - command line");
#endif
}

LUNARO::~LUNARO() = default;

void LUNARO::run() {
    if (!Architecture::is_runtime_version(MinimalVersion::major, MinimalVersion::minor)) {
        _fail();
        return;
    }
    Console::line("Path: " + Architecture::get_path());
    Console::raw("\n");
    Logger::report_info("Application started");

    // hand-over to the main controller: it is created with get_user_samples(), opens the
    // windows and runs the event loop until the user quits. Nothing to hand over yet.

    Console::line("Finishing Application...");
    Console::line("Application closed");
    Logger::i(Console::TAG, "Finishing Application...\n");
    Logger::i(Console::TAG, "Application closed\n");
}

void LUNARO::_fail() {
    const std::string text = "The application requires Qt runtime version " +
                             std::to_string(MinimalVersion::major) + "." +
                             std::to_string(MinimalVersion::minor) + " or later to run";
    Console::line(text);
    Logger::e(Console::TAG, text);
}

int LUNARO::close() {
    if (_app) _app->quit();
    Logger::close();
    return 0;
}
