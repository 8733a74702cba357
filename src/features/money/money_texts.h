#pragma once

#include "domain/money_book.h"

#include <QString>
#include <QStringList>

// The words of the money screens.


// A difference with its sign: 0 as money(0), a gain as "+" and money(v), a loss as "-" and the
// money of its size.
QString signedMoney(qint64 amount);

// A voucher's amount as listed: "+" for income, "-" for expense, then money(amount).
QString entryAmountText(MoneyKind kind, qint64 amount);

// What the evidence pictures of every money screen say about privacy.
QString evidencePrivacyText();

// The file dialog's type label and extensions for evidence pictures.
QString evidenceTypeLabel();
QStringList evidenceExtensions();
