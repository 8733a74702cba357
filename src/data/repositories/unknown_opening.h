#pragma once

#include "data/db/tables/table_classes.h"
#include "domain/app_exception.h"

#include <QDateTime>
#include <QMutex>
#include <QString>

#include <optional>

class DeviceStore;

// Where a new order is served. No channel means dine-in with a table, take-away without.
struct NewOrder
{
    std::optional<SalesChannel> channel {};
    std::optional<QString> deliveryApp {};
    std::optional<qint64> tableId {};

    SalesChannel servedAs() const
    {
        return channel.value_or(tableId ? SalesChannel::dineIn : SalesChannel::takeaway);
    }
};

// An opening of an order whose outcome could not be told when it ran (the host's answer was
// lost and nobody could say in time whether the order was stored): what was opened, by whom
// and when, and how the host knows the change.
struct UnknownOpening
{
    NewOrder order;
    // A tap's opening holds one unit of this product, with this option (by name).
    std::optional<qint64> productId;
    std::optional<QString> option;
    qint64 openedBy = 0;
    // The order's created_at, if it was stored, lies between these (whole seconds).
    QDateTime from;
    QDateTime to;
    // The host's name of the change, when that host can tell what became of it.
    std::optional<qint64> changeName;
    // The key of the host it was sent to; empty when not known.
    QString host;

    // Whether `next` could make this opening twice: the same person opening the same table, or,
    // without a table, the same channel.
    bool mayBeRepeatedBy(const UnknownOpening &next) const;

    QString toText() const;
    // None for a text that holds no such opening.
    static std::optional<UnknownOpening> fromText(const QString &text);
};

// The refusal of an opening while an earlier one of the same kind is not known to be stored:
// the person decides whether to open another (EarlierOpening::setAside).
class OpeningNotKnownException : public AppException
{
public:
    OpeningNotKnownException();
};

// Where the last opening told as not known waits until it is settled: in the machine's own
// settings file when there is one, so that it outlives the screen that opened it and the
// program itself; else in memory. Any thread.
class UnknownOpenings
{
public:
    static inline const QString deviceKey = QStringLiteral("unknown_order_opening");

    explicit UnknownOpenings(DeviceStore *device = nullptr);

    // The opening that waits, when it was sent to the host this machine is paired with now.
    std::optional<UnknownOpening> waiting() const;
    void remember(UnknownOpening opening);
    void forget();

private:
    QString currentHost() const;

    DeviceStore *device_;
    mutable QMutex mutex_;
    std::optional<UnknownOpening> inMemory_;
};
