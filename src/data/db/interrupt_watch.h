#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

// Interrupts a connection from a thread of its own once a deadline passes or a stop flag is
// set, for the work SQLite does without calling the progress handler: preparing a text. The
// thread starts with the first watch and sleeps while nothing is watched.
class InterruptWatch
{
public:
    InterruptWatch() = default;
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch &) = delete;
    InterruptWatch &operator=(const InterruptWatch &) = delete;

    // Watches `db` while it lives; once it is gone nothing more is interrupted.
    class Watching
    {
    public:
        ~Watching();
        Watching(const Watching &) = delete;
        Watching &operator=(const Watching &) = delete;

    private:
        friend class InterruptWatch;
        explicit Watching(InterruptWatch &watch) : watch_(watch) { }
        InterruptWatch &watch_;
    };

    [[nodiscard]] std::unique_ptr<Watching> watch(sqlite3 *db,
        std::chrono::steady_clock::time_point deadline,
        std::shared_ptr<const std::atomic<bool>> stop);

private:
    void run();
    void unwatch();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool quitting_ = false;
    sqlite3 *db_ = nullptr; // watched while set
    std::chrono::steady_clock::time_point deadline_;
    std::shared_ptr<const std::atomic<bool>> stop_;
};
