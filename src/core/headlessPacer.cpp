#include "core/headlessPacer.h"

#include <chrono>

ExchangePacer::ExchangePacer(std::function<bool()> may_go_on) : may_go_on_(std::move(may_go_on)) {}

void ExchangePacer::record(const std::string& /*command*/, const std::string& /*reply_bytes*/) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition also depends on things nobody wakes us for (the end of a replay), so
    // it is looked at again now and then even without a wake().
    while (!released_ && !may_go_on_())
        changed_.wait_for(lock, std::chrono::milliseconds(50));
}

void ExchangePacer::wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    changed_.notify_all();
}

void ExchangePacer::release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
}
