/*
 * Holds each user message both as text and as UTF-8 bytes, and composes the kitchen refusal from
 * the shop's labels.
 */
#include "domain/app_exception.h"

#include "domain/label_set.h"

// utf8_ is built from message_, which must stay declared before it, as the parameter has been
// moved from by then.
AppException::AppException(QString message)
    : message_(std::move(message))
    , utf8_(message_.toUtf8())
{ }

const char *AppException::what() const noexcept
{
    return utf8_.constData();
}

NothingNewForKitchen::NothingNewForKitchen(const LabelSet &labels)
    : AppException(messageFor(labels))
{ }

QString NothingNewForKitchen::messageFor(const LabelSet &labels)
{
    return QStringLiteral("Không có ") + labels.lc(LabelKey::product)
        + QStringLiteral(" mới để gửi ") + labels.of(LabelKey::kitchenShort)
        + QStringLiteral(". Muốn in lại toàn bộ ") + labels.of(LabelKey::ticket)
        + QStringLiteral(", chọn \"In lại tất cả\".");
}
