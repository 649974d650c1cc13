#pragma once

// Long work (loading, importing, saving, computing) says how far it has come and stops when asked to. A Progress
// token is shared by the thread that does the work and the one that shows it; core functions take one optionally
// and check it every so many items.

#include <atomic>
#include <cstddef>
#include <functional>

namespace da {

// Thrown by work whose token was cancelled. Deliberately no std::exception: handlers of failures
// (`catch (const std::exception&)`) let it pass on to the caller that asked for the cancel.
class Cancelled
{
};

class Progress
{
public:
    // Getters, from any thread.
    bool cancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }
    double fraction() const noexcept { return fraction_.load(std::memory_order_relaxed); }

    // From any thread: the work stops at its next check.
    void cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }

    // From the working thread: records how far the work has come (0 to 1), then throws Cancelled when cancelled.
    void check(double fraction);
    // From the working thread, between phases of the work: the checks that follow report their fraction within
    // [from, to] of the whole.
    void set_span(double from, double to)
    {
        from_ = from;
        to_ = to;
    }

    // Called by check() on the working thread before it looks at the cancel; set before the work starts. Tests
    // hold the work at a known point with it, or make it fail there.
    void set_observer(std::function<void(double)> observer) { observer_ = std::move(observer); }

private:
    std::atomic<bool> cancelled_{false};
    std::atomic<double> fraction_{0.0};
    std::function<void(double)> observer_;
    double from_ = 0.0;
    double to_ = 1.0;
};

// Checks `progress` when there is one.
inline void check_progress(Progress* progress, double fraction)
{
    if (progress) progress->check(fraction);
}

// Checks a token every few thousand items of a loop over `total` items, reporting the part of [from, to] done.
class ProgressSteps
{
public:
    ProgressSteps(Progress* progress, std::size_t total, double from = 0.0, double to = 1.0)
        : progress_(progress), total_(total == 0 ? 1 : total), from_(from), to_(to)
    {
    }

    // Item `done` (from 0) is about to be worked on.
    void step(std::size_t done)
    {
        if (progress_ && (done & (stride - 1)) == 0)
            progress_->check(from_ + (to_ - from_) * static_cast<double>(done) / static_cast<double>(total_));
    }

private:
    static constexpr std::size_t stride = 16384;

    Progress* progress_;
    std::size_t total_;
    double from_;
    double to_;
};

} // namespace da
