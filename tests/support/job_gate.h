#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// A gate that work on another thread (a lane's job, a client's transaction, a stalled printer)
// waits at until the test opens it. The work shares what it waits on, so that lives as long as
// the work does however early the test ends; the test's own gate opens when it goes, so a test
// ended by a failed check lets its work end instead of leaving the fixture waiting on it. A wait
// longer than any test makes (a gate nobody opens) fails the test and lets the work go on: it
// never hangs the suite.
class JobGate
{
public:
    // Far past any wait of a test, well short of the suite's limit of one test.
    static constexpr std::chrono::seconds kLongestWait {120};

    JobGate() = default;
    ~JobGate() { open(); }
    JobGate(const JobGate &) = delete;
    JobGate &operator=(const JobGate &) = delete;

    // Lets every waiter through, now and from now on.
    void open() const { state_->open(); }

    // What the work calls to wait at the gate; copies share it, never the test's handle.
    std::function<void()> waiter() const
    {
        return [state = state_] { state->pass(); };
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable opened;
        bool isOpen = false;

        void open()
        {
            {
                std::lock_guard lock(mutex);
                isOpen = true;
            }
            opened.notify_all();
        }
        void pass()
        {
            std::unique_lock lock(mutex);
            if (!opened.wait_for(lock, kLongestWait, [this] { return isOpen; }))
                ADD_FAILURE() << "work waited at a gate that the test never opened";
        }
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
};
