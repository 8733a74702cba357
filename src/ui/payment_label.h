#pragma once

#include "data/db/tables/stored_enums.h"

#include <QString>

#include <optional>

// The name of a payment method as screens and receipts show it ("Tiền mặt", "Thẻ (POS)", …),
// the empty text for none. A `detail` that is not blank after trimming follows in parentheses:
// "Thẻ (POS) (Visa)".
QString paymentLabel(std::optional<PaymentMethod> method, const QString &detail = {});
