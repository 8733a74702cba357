#pragma once

#include <QObject>

#include <optional>

// The order open on the sales screen, none at start. It belongs to the UI thread: the sales
// screens set it, and signing in, locking, a payment or a void clear it.
class SelectedOrderId : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<qint64> value() const { return value_; }

    // Selects `orderId` (none: no order); emits changed() when the selection differs.
    void set(std::optional<qint64> orderId)
    {
        if (orderId == value_)
            return;
        value_ = orderId;
        emit changed();
    }
    void clear() { set(std::nullopt); }

signals:
    void changed();

private:
    std::optional<qint64> value_;
};
