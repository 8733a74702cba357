/*
 * Builds the checks that PIN pads call with a typed PIN. Each check runs the store call through
 * `jobs.db` and answers the pad through `done`: a refusal or notice text keeps it open, nullopt
 * lets it close. What the caller needs afterwards is left in a shared object, `accepted` or
 * `outcome`.
 */
#include "features/auth/staff_access.h"

#include "features/auth/auth_messages.h"

#include <stdexcept>

std::shared_ptr<StaffRepository> reachStaffStore(QWidget *context, const StaffAccess &staff)
{
    return reachStore(context, [&staff] {
        if (!staff.store)
            throw std::logic_error("no staff store was given");
        return staff.store();
    });
}

PinCheck staffPinCheck(QWidget *context, const Jobs &jobs,
    std::function<AuthResult(const QString &pin)> authenticate,
    std::function<std::optional<PinRefusal>(const AuthResult &)> answer,
    std::shared_ptr<std::optional<StaffUser>> accepted)
{
    return [context, jobs, authenticate, answer, accepted](const QString &pin, PinCheckDone done) {
        jobs.db(
            context, [authenticate, pin] { return authenticate(pin); },
            [answer, accepted, done](const AuthResult &result) {
                // Stored before `done` is called, so the person is already there when the pad
                // closes.
                if (const auto *ok = std::get_if<AuthOk>(&result))
                    *accepted = ok->user;
                done(answer(result));
            },
            [done](std::exception_ptr error) { done(noticeTextFor(error)); });
    };
}

PinCheck ownPinCheck(QWidget *context, const Jobs &jobs, Clock clock,
    std::function<void(const QString &pin)> action, std::shared_ptr<OwnPinOutcome> outcome)
{
    return [context, jobs, clock, action, outcome](const QString &pin, PinCheckDone done) {
        jobs.db(
            context, [action, pin] { action(pin); },
            [outcome, done] {
                outcome->done = true;
                done(std::nullopt);
            },
            [clock, outcome, done](std::exception_ptr error) {
                // Rethrown only to sort the failure by its type.
                try {
                    std::rethrow_exception(error);
                } catch (const PinRefusedException &refused) {
                    done(auth_messages::signInAnswer(refused.result(), clock));
                } catch (const AppException &refusal) {
                    // The pad closes as after a success, but `outcome->done` stays false; that and
                    // the sentence tell the caller that the action did not run.
                    outcome->refusal = refusal.message();
                    done(std::nullopt);
                } catch (...) {
                    done(noticeTextFor(error));
                }
            });
    };
}
