#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// A thread of its own that runs the jobs posted to it one after another, in the order they
// were posted, while the poster goes on with its own work. At most `depth` jobs wait, so a
// fast poster waits for a slow worker instead of piling up memory. The first job that throws
// stops the worker; its exception is thrown to the poster by the next post() or by finish().
class OrderedWorker
{
public:
    explicit OrderedWorker(size_t depth)
        : depth_(depth)
        , thread_([this] { loop(); })
    {
    }
    // Drops the jobs still waiting and waits for the one running.
    ~OrderedWorker()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            jobs_.clear();
        }
        changed_.notify_all();
        thread_.join();
    }
    OrderedWorker(const OrderedWorker &) = delete;
    OrderedWorker &operator=(const OrderedWorker &) = delete;

    void post(std::function<void()> job)
    {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return jobs_.size() < depth_ || failure_; });
            if (failure_)
                std::rethrow_exception(failure_);
            jobs_.push_back(std::move(job));
        }
        changed_.notify_all();
    }

    // Waits until every posted job ran.
    void finish()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return (jobs_.empty() && !running_) || failure_; });
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
    void loop()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return !jobs_.empty() || stopping_; });
                if (stopping_)
                    return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
                running_ = true;
            }
            changed_.notify_all();
            std::exception_ptr error;
            try {
                job();
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                running_ = false;
                if (error) {
                    failure_ = error;
                    jobs_.clear();
                }
            }
            changed_.notify_all();
            if (error)
                return;
        }
    }

    size_t depth_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};
