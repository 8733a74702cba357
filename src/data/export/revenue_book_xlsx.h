#pragma once

#include "data/db/tables/table_classes.h"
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

// The header of the shop's profile row; the business location is the address when it is
// blank.
RevenueBookHeader revenueBookHeader(const ShopProfileData &profile);

// Whether a shop field counts as not filled in: it is empty once trimmed. A field of blanks
// (possible after a restore or from another machine; the profile editor trims on save) is
// blank too. The book prints such a field as ten full stops, and the confirmation dialog names
// it as missing: both by this one rule.
bool isBlankShopField(const QString &text);

// The shop data the book needs and `header` lacks, as the confirmation dialog names them and
// in this order: "Mã số thuế", "Họ tên người đại diện", "Địa điểm kinh doanh". An empty header
// lacks all three.
QStringList missingRevenueBookData(const RevenueBookHeader &header);

// The three notes of the book, shown in the sheet and in the confirmation dialog.
QStringList revenueBookNotes();

// The one-sheet workbook "S1a-HKD" of the household business's revenue book: the shop's
// identity, one line per day with its takings, the total, the signature block and the notes,
// in Times New Roman 12. Each cell that holds shop data passes the formula guard as a whole
// (the shop name line begins with its caption, so the name is printed as it is); a blank shop
// field prints as ten full stops (the transaction text prints empty). `now` is the local
// export time.
QByteArray buildRevenueBookS1a(
    const RevenueLedgerS1a &ledger, const RevenueBookHeader &header, const QDateTime &now);
