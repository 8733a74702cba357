#pragma once

#include "domain/app_exception.h"

#include <atomic>
#include <memory>

// Thrown by long work that stopped because its owner asked it to (the program is closing).
// Nobody is left to read it as a rule, but should a screen still hear it, it reads as a sentence.
class WorkCancelled : public AppException
{
public:
    WorkCancelled()
        : AppException(QStringLiteral("Đã dừng vì ứng dụng đang đóng."))
    { }
};

// A request to stop, shared between whoever owns some long work and the work itself: copies
// share one flag. The work looks at it between its steps (a chunk inflated, a row read), so a
// request is heard within one step; nothing is interrupted from outside. A default one is never
// requested unless someone holding a copy asks.
class Cancellation
{
public:
    void cancel() const noexcept { flag_->store(true, std::memory_order_relaxed); }
    bool requested() const noexcept { return flag_->load(std::memory_order_relaxed); }
    // Throws WorkCancelled once a stop was asked for.
    void check() const
    {
        if (requested())
            throw WorkCancelled();
    }

private:
    std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};
