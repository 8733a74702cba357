#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// The end of one database job, carried from the worker to the caller's thread: its result,
// or the exception it threw. A job that returns nothing leaves only the exception.
template<class Result> struct JobOutcome
{
    struct Nothing
    {
    };
    std::conditional_t<std::is_void_v<Result>, Nothing, std::optional<Result>> value {};
    std::exception_ptr error;

    template<class Job> void capture(Job &job) noexcept
    {
        try {
            if constexpr (std::is_void_v<Result>)
                job();
            else
                value.emplace(job());
        } catch (...) {
            error = std::current_exception();
        }
    }

    // Calls `onFailed(error)`, else `onDone` with the result (with nothing for a void job).
    template<class Done, class Failed> void deliver(Done &onDone, Failed &onFailed)
    {
        if (error)
            onFailed(error);
        else if constexpr (std::is_void_v<Result>)
            onDone();
        else
            onDone(std::move(*value));
    }
};
