#pragma once

#include "domain/app_exception.h"

#include <QString>

// The sentence a call refuses with: the AppException's message, or an empty text when the
// call goes through. Any other exception escapes and fails the test.
template<class F> QString refusalOf(F &&call)
{
    try {
        call();
        return {};
    } catch (const AppException &e) {
        return e.message();
    }
}
