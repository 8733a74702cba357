/*
 * Raises a list of failures, catches each as std::exception and compares the line loggedFailure
 * makes of it with an exact text. The messages of the first four carry a secret value, and none of
 * the expected lines contains it.
 */
#include "data/db/logged_failure.h"

#include "data/db/database_error.h"
#include "data/db/tables/data_errors.h"
#include "domain/app_exception.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A log line names a failure without the statement or the values its message carries.
TEST(LoggedFailure, NamesTheFailureWithoutItsStatementOrValues)
{
    struct Case
    {
        std::function<void()> raise;
        QString logged;
    };
    const QString secret = u"'Mật khẩu 123456'"_s;
    const QList<Case> cases {
        {[&] { throw SqlError(u"near \"FORM\": syntax error: SELECT "_s + secret, 1, 1); },
            u"SQLite error 1 (1, SQL logic error)"_s},
        {[&] { throw SqlError(u"UNIQUE constraint failed: "_s + secret, 19, 2067, true); },
            u"SQLite error 19 (2067, constraint failed), its transaction rolled back"_s},
        {[&] {
             // Only the words before the colon are expected in the log; the statement after it,
             // with the secret, has to go.
             throw DatabaseError(u"The text holds more than one statement: SELECT "_s + secret);
         },
            u"The text holds more than one statement"_s},
        {[&] {
             throw InvalidDataError(u"ProductsCompanion(name: "_s + secret + u")"_s,
                 {{u"name"_s, InvalidDataError::Reason::tooLong, 150}});
         },
            u"A value broke its column's bounds"_s},
        {[] { throw AppException(u"Giá không được âm."_s); }, u"Giá không được âm."_s},
        {[] { throw std::bad_alloc(); }, u"An unexpected failure"_s},
    };
    for (const Case &c : cases) {
        try {
            c.raise();
        } catch (const std::exception &e) {
            // The reference has the base type, so loggedFailure has to tell SqlError,
            // DatabaseError and the others apart by the object behind it.
            EXPECT_EQ(loggedFailure(e), c.logged);
        }
    }
}

} // namespace
