/*
 * Turns command bytes into reply bytes spread over time. receive() cuts the input into lines, has
 * the instrument plan a reply to each and queues it with a start time, and transmit() hands out
 * what the front reply has produced by the given moment. next_transmission() tells the caller how
 * long it may wait before polling again. The caller passes in the time, which must not run
 * backwards between calls.
 */
#include "simulator/deviceSession.h"

#include <algorithm>
#include <limits>

// A command may arrive in pieces: "4990000;50" stays in command_ until a later call brings the
// rest and its '\n'. One call may also complete several lines, each queued in order.
void DeviceSession::receive(const std::string& bytes, Clock::time_point now) {
    command_ += bytes;
    for (std::size_t end; (end = command_.find('\n')) != std::string::npos;) {
        const std::string line = command_.substr(0, end);
        command_.erase(0, end + 1);
        Outgoing reply;
        reply.plan = instrument_.reply_to(line);
        // A reply starts when the one before it ends: behind one that started at 0 s and lasts 2
        // s, a command at 0.5 s starts at 2 s. The max covers a last reply whose time is over but
        // whose bytes are not yet collected.
        reply.start = outgoing_.empty()
                          ? now
                          : std::max(now, outgoing_.back().start + outgoing_.back().duration);
        reply.duration = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(reply.plan.duration_s));
        reply.chunk_rng.seed(reply.plan.chunk_seed);
        outgoing_.push_back(std::move(reply));
        ++replies_;
    }
}

// Linear in time: 100 bytes over 2 s give 25 after 0.5 s. A zero duration returns before the
// division and yields the whole reply at its start.
std::size_t DeviceSession::produced(const Outgoing& reply, Clock::time_point now) {
    const std::size_t size = reply.plan.bytes.size();
    if (now < reply.start) return 0;
    if (reply.duration.count() <= 0 || now >= reply.start + reply.duration) return size;
    const double part = std::chrono::duration<double>(now - reply.start).count() /
                        std::chrono::duration<double>(reply.duration).count();
    return std::min(size, static_cast<std::size_t>(part * double(size)));
}

std::size_t DeviceSession::per_poll(Outgoing& reply) {
    switch (reply.plan.delivery) {
        case Delivery::byte_by_byte:
            return 1;
        case Delivery::random_chunks:
            // A draw is spent at each poll, even when nothing new has been produced.
            return std::uniform_int_distribution<std::size_t>(1, 64)(reply.chunk_rng);
        case Delivery::paced:
            break;
    }
    return std::numeric_limits<std::size_t>::max();
}

std::string DeviceSession::transmit(Clock::time_point now) {
    std::string out;
    // Only the front reply moves: a later one starts when the earlier is out.
    while (!outgoing_.empty()) {
        Outgoing& reply = outgoing_.front();
        const std::size_t limit = produced(reply, now);
        const std::size_t room = limit - reply.sent;
        const std::size_t count = std::min(room, per_poll(reply));
        out.append(reply.plan.bytes, reply.sent, count);
        reply.sent += count;
        if (reply.sent < reply.plan.bytes.size()) break;
        // Read before pop_front(), which destroys the object `reply` refers to. In the chunked
        // modes the poll ends with the finished reply, so its last chunk is not joined by bytes of
        // the next.
        const bool one_chunk_per_poll = reply.plan.delivery != Delivery::paced;
        outgoing_.pop_front();
        if (one_chunk_per_poll) break;
    }
    return out;
}

DeviceSession::Clock::time_point DeviceSession::next_transmission(Clock::time_point now) const {
    if (outgoing_.empty()) return Clock::time_point::max();
    const Outgoing& reply = outgoing_.front();
    // An empty reply is due at once, so that transmit() can drop it; this also keeps the division
    // by size below from meeting zero.
    if (produced(reply, now) > reply.sent || reply.plan.bytes.empty()) return now;
    // The moment the sweep produces the next byte; a microsecond later, so that the
    // rounding of that moment cannot make a wait end just before it.
    const double size = double(reply.plan.bytes.size());
    // With 25 of 100 bytes sent and a duration of 2 s, byte 26 is due 0.52 s after the start.
    const auto offset = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(reply.duration) * (double(reply.sent + 1) / size));
    return std::max(now, reply.start + offset + std::chrono::microseconds(1));
}
