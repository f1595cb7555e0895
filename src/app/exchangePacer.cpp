/*
 * Makes the acquisition thread and the main thread take turns through four flags under one mutex.
 * A drain either starts at once or is left due; pass() then announces it and holds the thread
 * until begin_awaited_drain() and end_drain() have run.
 */
#include "app/exchangePacer.h"

#include <chrono>

ExchangePacer::ExchangePacer(std::function<bool(const ChannelSet&)> may_go_on,
                             std::function<void()> drain_awaited)
    : may_go_on_(std::move(may_go_on)), drain_awaited_(std::move(drain_awaited)) {}

void ExchangePacer::pass(const ChannelSet& channels) {
    std::unique_lock<std::mutex> lock(mutex_);
    in_flight_ = false;
    if (drain_due_ && !released_) {
        // Called unlocked, so the callback may itself enter the pacer; drain_due_ stays set and
        // keeps the gate shut meanwhile.
        lock.unlock();
        drain_awaited_();
        lock.lock();
    }
    // The condition also depends on things nobody wakes the gate for (the end of a
    // replay), so it is looked at again now and then.
    while (!released_ && (draining_ || drain_due_ || !may_go_on_(channels)))
        changed_.wait_for(lock, std::chrono::milliseconds(50));
    in_flight_ = true;
}

bool ExchangePacer::begin_drain() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (in_flight_ && !released_) {
        drain_due_ = true;
        return false;
    }
    draining_ = true;
    return true;
}

bool ExchangePacer::begin_awaited_drain() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!drain_due_) return false;
    // Both flags change under one lock, leaving no gap for the gate to open in.
    drain_due_ = false;
    draining_ = true;
    return true;
}

void ExchangePacer::end_drain() {
    std::lock_guard<std::mutex> lock(mutex_);
    draining_ = false;
    changed_.notify_all();
}

void ExchangePacer::release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    drain_due_ = false;
    changed_.notify_all();
}
