// A training log display that holds the worker inside its first show until
// the test lets go (or, when given the stop flag, until a stop is requested),
// and keeps every text it showed. It keeps a command running at a point of
// the test's choosing, the way a long match or trainer run would.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "training/training_log.h"

class HeldLogDisplay {
public:
    explicit HeldLogDisplay(const std::atomic<bool>* stopRequested = nullptr) : stopRequested_(stopRequested) {
        setTrainingLogDisplay([this](const std::string& text) { show(text); });
    }
    ~HeldLogDisplay() {
        release();
        setTrainingLogDisplay({});
    }

    void waitUntilHeld() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return held_; });
    }
    bool isHeld() {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_;
    }
    // Lets the held worker go on; no later show is held.
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // Waits until a show has had exactly this text.
    void waitForShown(const std::string& text) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] {
            for (const std::string& shown : shown_)
                if (shown == text) return true;
            return false;
        });
    }
    // The texts shown so far that were not empty, in order.
    std::vector<std::string> shownTexts() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> texts;
        for (const std::string& shown : shown_)
            if (!shown.empty()) texts.push_back(shown);
        return texts;
    }

private:
    bool stopped() const { return stopRequested_ && *stopRequested_; }

    void show(const std::string& text) {
        std::unique_lock<std::mutex> lock(mutex_);
        shown_.push_back(text);
        if (released_) {
            changed_.notify_all();
            return;
        }
        held_ = true;
        changed_.notify_all();
        // The stop request comes without a notification, as to a real command.
        while (!released_ && !stopped()) changed_.wait_for(lock, std::chrono::milliseconds(1));
        released_ = true;
        held_ = false;
        changed_.notify_all();
    }

    const std::atomic<bool>* stopRequested_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> shown_;
    bool held_ = false;
    bool released_ = false;
};
