#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// The end of one database job, carried from the worker to the caller's thread: its result,
// or the exception it threw.
template<class Result> struct JobOutcome
{
    std::optional<Result> value;
    std::exception_ptr error;

    template<class Job> void capture(Job &job) noexcept
    {
        try {
            value.emplace(job());
        } catch (...) {
            error = std::current_exception();
        }
    }

    template<class Done, class Failed> void deliver(Done &onDone, Failed &onFailed)
    {
        if (error)
            onFailed(error);
        else
            onDone(std::move(*value));
    }
};

template<> struct JobOutcome<void>
{
    std::exception_ptr error;

    template<class Job> void capture(Job &job) noexcept
    {
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
    }

    template<class Done, class Failed> void deliver(Done &onDone, Failed &onFailed)
    {
        if (error)
            onFailed(error);
        else
            onDone();
    }
};
