#pragma once
// What the host-level stress tests share: how long they run, the dice they throw, the audio
// thread's pause around an activation cycle, and the check of what the plug-in produced.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <random>

namespace pv::test {

// How long every thread is kept busy; ThreadSanitizer makes each turn several times slower, so
// the threads still meet often in this time.
inline constexpr std::chrono::milliseconds STRESS_TIME{3000};

class Dice {
public:
    explicit Dice(uint32_t seed) : rng_(seed) {}
    // 0 .. n - 1.
    uint32_t below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }
    double between(double lo, double hi) { return std::uniform_real_distribution<>(lo, hi)(rng_); }
    bool one_in(uint32_t n) { return below(n) == 0; }

private:
    std::mt19937 rng_;
};

// A block length as hosts vary them: mostly ordinary sizes, sometimes one sample, sometimes the
// largest the activation allows, now and then none at all.
inline uint32_t block_length(Dice& dice, uint32_t max_frames) {
    switch (dice.below(8)) {
    case 0:
        return 1;
    case 1:
        return max_frames;
    case 2:
        return dice.one_in(4) ? 0 : 32;
    default:
        return 1 + dice.below(max_frames);
    }
}

// The host's hold on its audio thread while the main thread deactivates and activates again.
// The lock and the condition give the host's calls on both threads their order.
class AudioPause {
public:
    // Main thread: asks the audio thread to stop and waits until it has.
    void hold() {
        std::unique_lock lock(mutex_);
        wanted_ = true;
        changed_.wait(lock, [this] { return parked_; });
    }
    // Main thread: lets the audio thread go on.
    void release() {
        std::lock_guard lock(mutex_);
        wanted_ = false;
        changed_.notify_all();
    }
    // Audio thread, between blocks: whether the main thread wants it to stop.
    bool wanted() {
        std::lock_guard lock(mutex_);
        return wanted_;
    }
    // Audio thread: reports that it stopped and waits to be let go.
    void park() {
        std::unique_lock lock(mutex_);
        parked_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !wanted_; });
        parked_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool wanted_ = false;
    bool parked_ = false;
};

// Samples that are not finite numbers.
inline uint64_t count_not_finite(const float* samples, uint32_t n) {
    uint64_t bad = 0;
    for (uint32_t i = 0; i < n; ++i) {
        bad += std::isfinite(samples[i]) ? 0 : 1;
    }
    return bad;
}

// What the audio thread counted.
struct AudioReport {
    uint64_t blocks = 0;
    uint64_t not_finite = 0; // output samples
    uint64_t refused = 0;    // process calls that answered an error
};

// The host's main (GUI) thread in a stress run, the same for both standards: each turn runs the
// host's loop and lets the user at the editor act a few times, saves, loads one of the last
// documents every other turn and reads every parameter; the editor is closed and opened again
// twice (between gestures), and half way through the plug-in goes through one deactivation and
// activation.
template <class Document>
struct MainThread {
    std::function<void()> run_loop;  // empty when the editor runs a thread of its own
    std::function<void(Dice&)> user; // one step of the user at the editor
    std::function<bool()> user_idle; // the user is between two gestures
    std::function<Document()> save;  // an empty document is a failed save
    std::function<bool(const Document&)> load;
    std::function<void(Dice&)> read_parameters;
    std::function<void()> reopen_editor;
    std::function<void(Dice&)> reactivate; // with the audio thread held

    static constexpr int EDITOR_STEPS_PER_TURN = 3;
    // However slow the machine, the run lasts long enough for the user to make a few gestures.
    static constexpr uint32_t MIN_TURNS = 20;

    struct Report {
        uint32_t turns = 0;
        int failed_saves = 0;
        int failed_loads = 0;
        Document last_saved{};
    };

    // Between gestures, once the host's loop has handed the last event to the editor.
    void reopen(int& count) {
        if (run_loop)
            run_loop();
        reopen_editor();
        ++count;
    }
    void reactivate_held(AudioPause& pause, Dice& dice, bool& done) {
        pause.hold();
        reactivate(dice);
        pause.release();
        done = true;
    }

    Report run(AudioPause& pause) {
        Report report;
        Dice dice(11);
        std::deque<Document> saved;
        int reopened = 0;
        bool reactivated = false;
        const auto start = std::chrono::steady_clock::now();
        for (; std::chrono::steady_clock::now() < start + STRESS_TIME || report.turns < MIN_TURNS;
             ++report.turns) {
            for (int i = 0; i < EDITOR_STEPS_PER_TURN; ++i) {
                if (run_loop)
                    run_loop();
                user(dice);
            }
            Document document = save();
            report.failed_saves += document.empty() ? 1 : 0;
            saved.push_back(std::move(document));
            if (saved.size() > 4)
                saved.pop_front();
            if (report.turns % 2 == 1)
                report.failed_loads += load(saved[dice.below(saved.size())]) ? 0 : 1;
            read_parameters(dice);
            // A quarter of the way through the editor is reopened, half way through the plug-in
            // is reactivated, at three quarters the editor is reopened again.
            const auto quarters = (std::chrono::steady_clock::now() - start) * 4 / STRESS_TIME;
            const bool reopen_due =
                (quarters >= 1 && reopened == 0) || (quarters >= 3 && reopened == 1);
            if (reopen_due && user_idle())
                reopen(reopened);
            if (quarters >= 2 && !reactivated)
                reactivate_held(pause, dice, reactivated);
        }
        // However long the turns took, each has run once.
        if (reopened == 0)
            reopen(reopened);
        if (!reactivated)
            reactivate_held(pause, dice, reactivated);
        report.last_saved = saved.empty() ? Document{} : saved.back();
        return report;
    }

    // Once every thread is quiet: the run went through, the user's clicks reached the host as
    // `edits_heard` value edits, and the last document reads back to itself, byte for byte.
    void expect_clean(const AudioReport& audio, const Report& main, uint64_t edits_heard) const {
        EXPECT_GT(edits_heard, 0u) << "in " << main.turns << " turns";
        EXPECT_GT(audio.blocks, 100u);
        EXPECT_EQ(audio.not_finite, 0u);
        EXPECT_EQ(audio.refused, 0u);
        EXPECT_EQ(main.failed_saves, 0);
        EXPECT_EQ(main.failed_loads, 0);
        ASSERT_FALSE(main.last_saved.empty());
        ASSERT_TRUE(load(main.last_saved));
        EXPECT_EQ(save(), main.last_saved);
    }
};

} // namespace pv::test
