#pragma once

#include <QString>
#include <QWidget>

#include <exception>

// The text a person sees for a failed action: an AppException's own message, unchanged; for
// any other exception "Lỗi: " and its description.
QString noticeTextFor(std::exception_ptr error);

// An error's own description, for a screen that shows it after "Lỗi: " in place of its
// content: an AppException's message unchanged, another exception's description.
QString errorTextOf(std::exception_ptr error);

namespace guarded_detail {
// Shows `error` in the floating notice of `context`'s window, replacing the notice shown.
// With `context` gone there is no screen to show it on: it is logged, whatever it is.
void reportFailure(QWidget *context, std::exception_ptr error);
} // namespace guarded_detail

// The store that `get` yields now (for example `services.stores()->settings()`), or null after showing
// in the floating notice of `context`'s window why it cannot be reached (the data is not open).
// Asked on the UI thread when an action starts; the job that uses the store then holds it.
template<class Get> auto reachStore(QWidget *context, Get get) -> decltype(get())
{
    try {
        return get();
    } catch (...) {
        guarded_detail::reportFailure(context, std::current_exception());
        return nullptr;
    }
}
