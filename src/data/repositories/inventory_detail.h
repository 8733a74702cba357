#pragma once

#include "domain/app_exception.h"

#include <QString>

#include <stdexcept>

// Helpers shared by the source files of InventoryRepository.
namespace inventory_detail {

// The text between straight double quotation marks, as audit details quote names.
inline QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Runs `body`; an amount that leaves 64 bits on the way (the costing throws
// std::overflow_error) becomes the refusal "Giá trị không hợp lệ.". Run it around the
// transaction, so that the rollback has happened when the refusal is raised.
template<class F> auto refusingOverflow(F &&body) -> decltype(body())
{
    try {
        return body();
    } catch (const std::overflow_error &) {
        throw AppException(QStringLiteral("Giá trị không hợp lệ."));
    }
}

} // namespace inventory_detail
