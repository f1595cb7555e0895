/*
 * Sends console text to standard output or to a stream set in its place. Every write and every
 * change of stream takes the same mutex, so a text goes out whole and to one target.
 */
#include "common/console.h"

#include <iostream>
#include <mutex>
#include <sstream>

namespace {

std::mutex& console_mutex() {
    static std::mutex m;
    return m;
}

// Null stands for standard output.
std::ostream*& console_stream() {
    static std::ostream* s = nullptr;
    return s;
}

void write_locked(const std::string& text) {
    std::lock_guard<std::mutex> lock(console_mutex());
    std::ostream* out = console_stream() ? console_stream() : &std::cout;
    *out << text;
    out->flush();
}

}  // namespace

void Console::line(const std::string& text) {
    write_locked(std::string(TAG) + " " + text + "\n");
}

void Console::overwrite(const std::string& text) {
    write_locked(std::string(TAG) + " " + text + "\r");
}

void Console::raw(const std::string& text) {
    write_locked(text);
}

void Console::set_stream(std::ostream* stream) {
    std::lock_guard<std::mutex> lock(console_mutex());
    console_stream() = stream;
}

struct ConsoleCapture::Impl {
    std::ostringstream buffer;
    std::ostream* previous = nullptr;
};

// Remembers the stream it replaces, so captures can nest if they end in reverse order.
ConsoleCapture::ConsoleCapture() : impl_(new Impl) {
    std::lock_guard<std::mutex> lock(console_mutex());
    impl_->previous = console_stream();
    console_stream() = &impl_->buffer;
}

ConsoleCapture::~ConsoleCapture() {
    {
        // The old stream is restored under the lock before the buffer is deleted, so no writer can
        // still reach it.
        std::lock_guard<std::mutex> lock(console_mutex());
        console_stream() = impl_->previous;
    }
    delete impl_;
}

std::string ConsoleCapture::text() const {
    std::lock_guard<std::mutex> lock(console_mutex());
    return impl_->buffer.str();
}

void ConsoleCapture::clear() {
    std::lock_guard<std::mutex> lock(console_mutex());
    impl_->buffer.str("");
}
