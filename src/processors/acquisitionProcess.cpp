#include "processors/acquisitionProcess.h"

#include "common/console.h"
#include "common/constants.h"

#include <functional>
#include <mutex>
#include <thread>
#include <utility>

// What the user-interface side may know of a started run: whether its thread still works
// and, once it has ended by itself, why.
struct AcquisitionProcess::RunState {
    std::atomic<bool> alive{true};
    mutable std::mutex mutex;
    std::optional<std::string> failure;
};

namespace {

// Every run thread of the program. A Worker may be replaced or destroyed while its run
// still finishes a sweep; the thread then lives on here until it has ended, so that
// neither the Worker's destructor nor the user interface ever waits, and the program's
// exit can still wait for it.
class RunRegistry {
  public:
    static RunRegistry& instance() {
        static RunRegistry registry;
        return registry;
    }

    // Threads still registered at the very end (the program did not call join_all) are
    // stopped and joined here: destroying a joinable thread would abort the program.
    ~RunRegistry() { join_all(); }

    void add(std::thread thread, std::shared_ptr<std::atomic<bool>> stop,
             std::function<bool()> finished) {
        std::vector<std::thread> done;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Threads that have ended are joined here, so the registry does not grow
            // with every run of a long session.
            for (auto it = runs_.begin(); it != runs_.end();) {
                if (it->finished()) {
                    done.push_back(std::move(it->thread));
                    it = runs_.erase(it);
                } else {
                    ++it;
                }
            }
            runs_.push_back(Entry{std::move(thread), std::move(stop), std::move(finished)});
        }
        for (auto& t : done)
            if (t.joinable()) t.join();
    }

    void join_all() {
        std::vector<Entry> runs;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            runs.swap(runs_);
        }
        for (auto& r : runs) r.stop->store(true);
        for (auto& r : runs)
            if (r.thread.joinable()) r.thread.join();
    }

  private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> stop;
        std::function<bool()> finished;
    };
    std::mutex mutex_;
    std::vector<Entry> runs_;
};

}  // namespace

AcquisitionProcess::AcquisitionProcess(ParserProcess parser, RunContext context)
    : _context(std::move(context)),
      _stop(std::make_shared<std::atomic<bool>>(false)),
      _parser(std::move(parser)) {
    _port.baud_rate = Constants::serial_default_speed;
}

AcquisitionProcess::~AcquisitionProcess() = default;

void AcquisitionProcess::start() {
    if (is_alive()) return;
    auto state = std::make_shared<RunState>();
    _link_opened = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<AcquisitionProcess> copy(clone());
    _state = state;
    std::thread thread(&AcquisitionProcess::run_guarded, copy, state);
    RunRegistry::instance().add(std::move(thread), _stop, [state] { return !state->alive.load(); });
}

void AcquisitionProcess::run_guarded(const std::shared_ptr<AcquisitionProcess>& copy,
                                     const std::shared_ptr<RunState>& state) {
    std::optional<std::string> failure;
    try {
        copy->run();
    } catch (const RunFailure& e) {
        failure = e.what();
    } catch (const std::exception& e) {
        failure = std::string("the acquisition ended after an unexpected failure: ") + e.what();
    } catch (...) {
        failure = "the acquisition ended after an unexpected failure";
    }
    if (failure) {
        try {
            Console::line("Warning: " + *failure);
        } catch (...) {
            // The console is the last resort; the reason stays available below.
        }
        std::lock_guard<std::mutex> lock(state->mutex);
        state->failure = failure;
    }
    state->alive.store(false);
}

void AcquisitionProcess::stop() {
    _stop->store(true);
}

bool AcquisitionProcess::is_alive() const {
    return _state && _state->alive.load();
}

std::optional<std::string> AcquisitionProcess::failure() const {
    if (!_state) return std::nullopt;
    std::lock_guard<std::mutex> lock(_state->mutex);
    return _state->failure;
}

bool AcquisitionProcess::await_link(std::chrono::milliseconds limit) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!link_opened() && is_alive() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return link_opened();
}

std::vector<std::string> AcquisitionProcess::get_ports() const {
    return _context.links.ports();
}

bool AcquisitionProcess::_is_port_available(const std::string& port) const {
    return _context.links.is_available(port);
}

void AcquisitionProcess::join_all() {
    RunRegistry::instance().join_all();
}

void AcquisitionProcess::configure_port(const std::optional<std::string>& port) {
    _port.name = port.value_or("");
    _port.baud_rate = Constants::serial_default_speed;
    _port.data_bits = 8;
    _port.stop_bits = 1;
}

std::unique_ptr<SerialLink> AcquisitionProcess::open_link() const {
    try {
        auto link = _context.links.create(_port);
        link->open();
        if (_link_opened) _link_opened->store(true);
        return link;
    } catch (const std::exception& e) {
        throw RunFailure("cannot open port " + _port.name + ", the run ends: " + e.what());
    }
}

void AcquisitionProcess::require_port_available(const char* mode) const {
    if (!_is_port_available(_port.name))
        throw RunFailure("port " + _port.name + " is no longer available, the " + mode + " ends");
}
