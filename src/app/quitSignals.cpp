/*
 * Turns SIGINT and SIGTERM into a call of the stored callback from Qt's event handling. On Windows
 * the handler sets a flag that a 100 ms timer polls; elsewhere it writes to a pipe whose read end
 * a socket notifier watches. The callback therefore runs only while events are processed. Handler
 * and object meet in one file-level variable, so only one object may live at a time.
 */
#include "app/quitSignals.h"

#include <QObject>

#include <csignal>

#if defined(_WIN32)

#include <QTimer>

namespace {
volatile std::sig_atomic_t quit_requested = 0;
extern "C" void on_signal(int) {
    quit_requested = 1;
}
}  // namespace

struct QuitSignals::Impl {
    std::function<void()> on_quit;
    QTimer poll;
    void (*old_int)(int) = SIG_DFL;
    void (*old_term)(int) = SIG_DFL;
};

QuitSignals::QuitSignals(std::function<void()> on_quit) : impl_(std::make_unique<Impl>()) {
    impl_->on_quit = std::move(on_quit);
    impl_->old_int = std::signal(SIGINT, on_signal);
    impl_->old_term = std::signal(SIGTERM, on_signal);
    QObject::connect(&impl_->poll, &QTimer::timeout, [impl = impl_.get()] {
        if (!quit_requested) return;
        // Cleared before the callback runs, so that a signal arriving during it is seen at the
        // next tick.
        quit_requested = 0;
        if (impl->on_quit) impl->on_quit();
    });
    impl_->poll.start(100);
}

QuitSignals::~QuitSignals() {
    std::signal(SIGINT, impl_->old_int);
    std::signal(SIGTERM, impl_->old_term);
}

#else

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace {

// Read by the handler; set before the handlers are installed and cleared after they are
// removed.
volatile std::sig_atomic_t write_end = -1;

extern "C" void on_signal(int) {
    // The write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    // Non-blocking: a burst of signals that fills the pipe loses nothing that matters,
    // since one byte already asks to quit.
    if (write_end >= 0) {
        const ssize_t ignored = ::write(write_end, &byte, 1);
        (void)ignored;
    }
    errno = saved;
}

void set_flags(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

}  // namespace

struct QuitSignals::Impl {
    std::function<void()> on_quit;
    int fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;
    struct sigaction old_int {};
    struct sigaction old_term {};
    bool installed = false;
};

QuitSignals::QuitSignals(std::function<void()> on_quit) : impl_(std::make_unique<Impl>()) {
    impl_->on_quit = std::move(on_quit);
    if (::pipe(impl_->fds) != 0) return;  // no handlers then: the signals keep their default
    set_flags(impl_->fds[0]);
    set_flags(impl_->fds[1]);
    impl_->notifier = std::make_unique<QSocketNotifier>(impl_->fds[0], QSocketNotifier::Read);
    QObject::connect(impl_->notifier.get(), &QSocketNotifier::activated, [impl = impl_.get()] {
        char buffer[64];
        // Empties the pipe, or the notifier would fire again at once. Signals that pile up before
        // this point give one call.
        while (::read(impl->fds[0], buffer, sizeof buffer) > 0) {
        }
        if (impl->on_quit) impl->on_quit();
    });
    write_end = impl_->fds[1];
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are resumed where the system allows it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &impl_->old_int);
    ::sigaction(SIGTERM, &action, &impl_->old_term);
    impl_->installed = true;
}

QuitSignals::~QuitSignals() {
    if (impl_->installed) {
        ::sigaction(SIGINT, &impl_->old_int, nullptr);
        ::sigaction(SIGTERM, &impl_->old_term, nullptr);
    }
    write_end = -1;
    // The notifier must go before its descriptor is closed.
    impl_->notifier.reset();
    for (int fd : impl_->fds)
        if (fd >= 0) ::close(fd);
}

#endif

void QuitSignals::set_on_quit(std::function<void()> on_quit) {
    // The connected lambda looks the callback up at each activation, so a replacement takes effect
    // without reconnecting.
    impl_->on_quit = std::move(on_quit);
}
