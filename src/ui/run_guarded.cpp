#include "ui/run_guarded.h"

#include "data/db/database_error.h"
#include "domain/app_exception.h"
#include "domain/log_categories.h"
#include "ui/notice_host.h"


QString errorTextOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &refusal) {
        return refusal.message();
    } catch (const SqlError &failure) {
        const QString advice = failure.advice();
        if (advice.isEmpty())
            return failure.message();
        return advice + QStringLiteral("\nChi tiết: ") + failure.message();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("ngoại lệ không xác định");
    }
}

QString noticeTextFor(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &refusal) {
        return refusal.message();
    } catch (const SqlError &failure) {
        // A failure of the machine comes with what to do about it, not as a bare error.
        const QString text = errorTextOf(std::current_exception());
        return failure.advice().isEmpty() ? QStringLiteral("Lỗi: ") + text : text;
    } catch (...) {
        return QStringLiteral("Lỗi: ") + errorTextOf(std::current_exception());
    }
}

namespace guarded_detail {

void reportFailure(QWidget *context, std::exception_ptr error)
{
    const QString text = noticeTextFor(error);
    if (context) {
        showErrorNotice(context, text);
        return;
    }
    // Nobody is left to read it: a refusal too goes to the log, so that no failure is lost.
    qCWarning(lcUi).noquote() << "Failed after its screen closed:" << text;
}

} // namespace guarded_detail
