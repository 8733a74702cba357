/*
 * Keeps one order opening whose outcome is unknown, as JSON text in the device store or, without
 * one, in memory. remember stamps it with the paired host and replaces the earlier one, waiting
 * hands it back only while that host is still the paired one, and forget clears it. Each of these
 * three calls holds the mutex throughout.
 */
#include "data/repositories/unknown_opening.h"

#include "data/device/device_store.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace {

// The machine's setting that names the host it is paired with.
const QString pairedHostKey = u"lan_server_key"_s;

// Written as a string, a number keeps all its digits, where a JSON number read as a double is
// exact only up to 2^53: 9007199254740993 would come back as 9007199254740992. None becomes JSON
// null.
QJsonValue optionalNumber(const std::optional<qint64> &value)
{
    return value ? QJsonValue(QString::number(*value)) : QJsonValue();
}

// Null, a missing key and text that is no number all end as none: toString() gives an empty string
// for a value that is not a string, and toLongLong then fails.
std::optional<qint64> numberOf(const QJsonValue &value)
{
    bool ok = false;
    const qint64 number = value.toString().toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

QJsonValue optionalText(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

std::optional<QString> textOf(const QJsonValue &value)
{
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

} // namespace

bool UnknownOpening::mayBeRepeatedBy(const UnknownOpening &next) const
{
    if (next.openedBy != openedBy)
        return false;
    // As soon as one side has a table, only the tables count, so table 4 never matches an opening
    // without a table, whatever the channels.
    if (order.tableId || next.order.tableId)
        return order.tableId == next.order.tableId;
    return order.servedAs() == next.order.servedAs();
}

QString UnknownOpening::toText() const
{
    const QJsonObject object {
        {u"channel"_s, int(order.servedAs())},
        {u"app"_s, optionalText(order.deliveryApp)},
        {u"table"_s, optionalNumber(order.tableId)},
        {u"product"_s, optionalNumber(productId)},
        {u"option"_s, optionalText(option)},
        {u"by"_s, QString::number(openedBy)},
        {u"from"_s, QString::number(from.toSecsSinceEpoch())},
        {u"to"_s, QString::number(to.toSecsSinceEpoch())},
        {u"change"_s, optionalNumber(changeName)},
        {u"host"_s, host},
    };
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<UnknownOpening> UnknownOpening::fromText(const QString &text)
{
    // Text that is not a JSON object yields an empty object here, so `by` is none and the text is
    // refused below.
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    const std::optional<qint64> by = numberOf(object.value(u"by"_s));
    const std::optional<qint64> from = numberOf(object.value(u"from"_s));
    const std::optional<qint64> to = numberOf(object.value(u"to"_s));
    const int channel = object.value(u"channel"_s).toInt(-1);
    // The channel must be in range before it is cast to SalesChannel. The optional fields and the
    // host may be missing without the text being refused.
    if (!by || !from || !to || channel < int(SalesChannel::dineIn)
        || channel > int(SalesChannel::delivery))
        return std::nullopt;
    UnknownOpening opening;
    opening.order.channel = SalesChannel(channel);
    opening.order.deliveryApp = textOf(object.value(u"app"_s));
    opening.order.tableId = numberOf(object.value(u"table"_s));
    opening.productId = numberOf(object.value(u"product"_s));
    opening.option = textOf(object.value(u"option"_s));
    opening.openedBy = *by;
    // Only whole seconds were written, so 10:00:00.900 comes back as 10:00:00.000.
    opening.from = QDateTime::fromSecsSinceEpoch(*from);
    opening.to = QDateTime::fromSecsSinceEpoch(*to);
    opening.changeName = numberOf(object.value(u"change"_s));
    opening.host = object.value(u"host"_s).toString();
    return opening;
}

OpeningNotKnownException::OpeningNotKnownException()
    : AppException(u"Chưa biết đơn vừa mở đã được lưu chưa. Hãy xem danh sách đơn đang mở trước "
                   u"khi mở thêm một đơn."_s)
{ }

UnknownOpenings::UnknownOpenings(DeviceStore *device)
    : device_(device)
{ }

QString UnknownOpenings::currentHost() const
{
    // Empty without a device store or a stored key. The callers hold mutex_, so this must not lock
    // it: a QMutex is not recursive.
    return device_ ? device_->get(pairedHostKey).value_or(QString()) : QString();
}

std::optional<UnknownOpening> UnknownOpenings::waiting() const
{
    QMutexLocker lock(&mutex_);
    std::optional<UnknownOpening> opening = inMemory_;
    if (device_) {
        // With a device store, its text alone decides; text that fromText refuses counts as
        // nothing waiting.
        const std::optional<QString> kept = device_->get(deviceKey);
        opening = kept ? UnknownOpening::fromText(*kept) : std::nullopt;
    }
    // An opening sent to another host has nothing to do with this one's orders.
    if (opening && opening->host != currentHost())
        return std::nullopt;
    return opening;
}

void UnknownOpenings::remember(UnknownOpening opening)
{
    QMutexLocker lock(&mutex_);
    opening.host = currentHost();
    if (device_)
        device_->set(deviceKey, opening.toText());
    else
        inMemory_ = opening;
}

void UnknownOpenings::forget()
{
    QMutexLocker lock(&mutex_);
    inMemory_.reset();
    if (device_ && device_->get(deviceKey))
        device_->remove(deviceKey);
}
