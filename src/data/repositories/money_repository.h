#pragma once

#include "data/db/tables/table_classes.h"
#include "data/repositories/store_context.h"
#include "domain/money_book.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The values of a new voucher, as the creation dialog collects them. Texts are cleaned by the
// store.
struct NewMoneyEntry
{
    MoneyKind kind = MoneyKind::expense;
    qint64 amountVnd = 0;
    qint64 categoryId = 0;
    MoneySource source = MoneySource::cash;
    QDate date {};
    QString note {};
    QString counterparty {};
};

// The money book: income and expense vouchers with up to three evidence pictures each, their
// categories, the declared opening balances and the balance of each money source.
//
// Every call needs manageMoney (except attachmentBytes). A mutation is one transaction with its
// audit row: a refusal (AppException) writes nothing. Vouchers are never deleted, only voided;
// the only deletion is an evidence picture removed on the day its voucher was entered. An id
// that names no row makes the read fail with SingleRowError, which is not meant for users.
// Synchronous: runs on the database worker.
class MoneyRepository
{
public:
    explicit MoneyRepository(const StoreContext &ctx);

    // The stored opening balances; an absent or unreadable amount reads 0.
    OpeningBalances openingBalances() const;

    // Starts (or restarts) the book at `from` with the three declared amounts. Refuses an
    // amount below 0 or above 10^12 and a start after today. Audits money_setting_changed.
    void setOpeningBalances(qint64 cash, qint64 bank, qint64 ewallet, QDate from) const;

    // None while the book has not been started; 0 for all three while today is before the
    // start; otherwise the declared amounts plus the paid orders (by their payment method's
    // source) plus the live vouchers, from the start date to today, both included. Computed on
    // every call, never stored.
    std::optional<MoneyBalances> currentBalances() const;

    // The vouchers of business dates from..to ("yyyy-MM-dd", both included), voided ones
    // included, newest business date first and then highest id first.
    QList<MoneyEntry> list(const QString &from, const QString &to) const;

    // The categories of `kind` (every kind when none), hidden ones only when asked, by sort
    // order and then id. The first call on a database seeds the default categories.
    QList<MoneyCategory> categories(
        std::optional<MoneyKind> kind = std::nullopt, bool includeInactive = false) const;

    // Adds an active category at the end. Refuses an empty or over-long name (60) and a name
    // that equals one of the same kind when both are lower-cased. Returns the new id.
    qint64 addCategory(const QString &name, MoneyKind kind) const;
    // Renames a category; refuses an empty or over-long name, checks no other category.
    void renameCategory(qint64 id, const QString &name) const;
    // Hides or shows a category. Hidden categories take no new vouchers.
    void setCategoryActive(qint64 id, bool active) const;

    // Records a voucher by the signed-in person; returns its id. Refuses, in this order: an
    // amount outside 1..10^12, a missing or hidden category, a category of the other kind, a
    // date after today or more than 31 calendar days back, an over-long note (200) or
    // counterparty (60). An empty note or counterparty is stored as none.
    qint64 addEntry(const NewMoneyEntry &entry) const;

    MoneyEntry getEntry(qint64 id) const;

    // Replaces the note (empty stores none). Only on the local day the voucher was entered and
    // only while it is not voided.
    void updateEntry(qint64 id, const QString &note) const;

    // Voids a voucher with a reason, on any day, once. It stays listed with its pictures.
    void voidEntry(qint64 id, const QString &reason) const;

    // The voucher's pictures, oldest first.
    QList<MoneyAttachment> attachments(qint64 entryId) const;

    // Stores a PNG picture on a voucher editable today. Refuses anything not a PNG, more than
    // 512,000 bytes, and a fourth picture. Returns the new id.
    qint64 addAttachment(qint64 entryId, const QByteArray &png) const;

    // Deletes one picture of a voucher editable today.
    void removeAttachment(qint64 attachmentId) const;

    // The stored picture's bytes; none when the text is not clean Base64 (a damaged row from a
    // restore or another machine). Needs no permission.
    static std::optional<QByteArray> attachmentBytes(const MoneyAttachment &attachment);

    static constexpr qint64 maxAmountVnd = 1'000'000'000'000;
    static constexpr qsizetype maxAttachmentBytes = 512'000;
    static constexpr int maxAttachmentsPerEntry = 3;
    static constexpr int backDatingDays = 31;
    static constexpr qsizetype maxCategoryName = 60;
    static constexpr qsizetype maxNote = 200;
    static constexpr qsizetype maxCounterparty = 60;
    static constexpr qsizetype maxReason = 200;

    static QString openCashKey() { return QStringLiteral("money_open_cash"); }
    static QString openBankKey() { return QStringLiteral("money_open_bank"); }
    static QString openEwalletKey() { return QStringLiteral("money_open_ewallet"); }
    static QString openDateKey() { return QStringLiteral("money_open_date"); }
    static QString seededKey() { return QStringLiteral("money_categories_seeded"); }

private:
    std::optional<Actor> need() const;
    std::optional<QString> setting(const QString &key) const;
    void putSetting(const QString &key, const QString &value) const;
    void ensureSeeded() const;
    MoneyCategory category(qint64 id) const;
    MoneyEntry editableEntry(qint64 id) const;
    QString today() const;

    StoreContext ctx_;
};

// The text of a money source code in audit details: "cash", "bank", "ewallet".
QString moneySourceCode(MoneySource source);
