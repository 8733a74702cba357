#pragma once

#include "domain/revenue_ledger.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The shop data printed on the revenue book.
struct RevenueBookHeader
{
    QString shopName;
    QString address;
    QString taxCode;
    QString businessLocation; // the address when the profile has no business location
    QString ownerName;
    QString transactionText;
};

// The three notes of the book, shown in the sheet and in the confirmation dialog.
QStringList revenueBookNotes();

// The one-sheet workbook "S1a-HKD" of the household business's revenue book: the shop's
// identity, one line per day with its takings, the total, the signature block and the notes,
// in Times New Roman 12. Shop texts pass the formula guard; an empty one prints as ten full
// stops (the transaction text prints empty). `now` is the local export time.
QByteArray buildRevenueBookS1a(
    const RevenueLedgerS1a &ledger, const RevenueBookHeader &header, const QDateTime &now);
