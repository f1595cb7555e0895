#include "link/exchangeRecorders.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

class Dispatcher : public ExchangeRecorder {
  public:
    void record(const std::string& command, const std::string& reply_bytes) override {
        std::vector<std::shared_ptr<ExchangeRecorder>> recorders;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            recorders = recorders_;
        }
        // Outside the lock: the pacing recorder may hold the acquisition thread here, and
        // the main thread must still be able to install and remove recorders meanwhile.
        for (const auto& recorder : recorders) recorder->record(command, reply_bytes);
    }

    void add(std::shared_ptr<ExchangeRecorder> recorder) {
        if (!recorder) return;
        std::lock_guard<std::mutex> lock(mutex_);
        recorders_.push_back(std::move(recorder));
    }

    void remove(const std::shared_ptr<ExchangeRecorder>& recorder) {
        std::lock_guard<std::mutex> lock(mutex_);
        recorders_.erase(std::remove(recorders_.begin(), recorders_.end(), recorder),
                         recorders_.end());
    }

  private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<ExchangeRecorder>> recorders_;
};

Dispatcher& dispatcher() {
    static Dispatcher instance;
    return instance;
}

}  // namespace

ExchangeRecorder* ExchangeRecorders::hook() {
    return &dispatcher();
}

void ExchangeRecorders::add(std::shared_ptr<ExchangeRecorder> recorder) {
    dispatcher().add(std::move(recorder));
}

void ExchangeRecorders::remove(const std::shared_ptr<ExchangeRecorder>& recorder) {
    dispatcher().remove(recorder);
}
