/*
 * Keeps the shop's money book: opening balances, income and expense vouchers, their evidence
 * pictures and the voucher categories. Writes run in a transaction that checks the permission and
 * the values, changes the rows and, apart from seeding, adds an audit record. Balances are not
 * stored; they are computed from the opening amounts, the paid orders and the vouchers not voided
 * since the opening day. Vouchers are never deleted here, and the note and pictures can change
 * only on the day the voucher was created. Default categories are put in by the first call that
 * lists or adds categories.
 */
#include "data/repositories/money_repository.h"

#include "data/db/app_database.h"
#include "data/repositories/app_setting_read.h"
#include "domain/app_exception.h"
#include "domain/audit_actions.h"
#include "domain/date_texts.h"
#include "domain/money.h"
#include "domain/permission.h"
#include "domain/png_signature.h"

#include <array>

namespace {

using namespace Qt::StringLiterals;

// Trimmed, inner white space collapsed; refused when longer than `max` UTF-16 units.
QString cleanText(const QString &text, qsizetype max, const QString &label)
{
    // The length is measured after the clean-up, so surplus spaces do not count against the limit.
    const QString cleaned = text.simplified();
    if (cleaned.size() > max)
        throw AppException(label + u" tối đa "_s + QString::number(max) + u" ký tự."_s);
    return cleaned;
}

// Lets an optional column hold no value instead of an empty text, so there is one form of "not
// given".
std::optional<QString> noneWhenEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// A missing setting and one that is not a whole number both read as 0, so a damaged value does not
// stop the balances from being computed.
qint64 amountOrZero(const std::optional<QString> &stored)
{
    if (!stored)
        return 0;
    bool ok = false;
    const qint64 value = stored->trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

QString kindWord(MoneyKind kind)
{
    return kind == MoneyKind::income ? u"thu"_s : u"chi"_s;
}

QString quoted(const QString &text)
{
    return u"\""_s + text + u"\""_s;
}

struct DefaultCategory
{
    const char16_t *name;
    MoneyKind kind;
};

// The position in this list becomes the sort order when ensureSeeded() inserts the rows: the first
// entry gets 0, the last gets 7.
const std::array<DefaultCategory, 8> defaultCategories {{
    {u"Nguyên liệu", MoneyKind::expense},
    {u"Điện nước", MoneyKind::expense},
    {u"Mặt bằng", MoneyKind::expense},
    {u"Lương", MoneyKind::expense},
    {u"Sửa chữa", MoneyKind::expense},
    {u"Marketing", MoneyKind::expense},
    {u"Khác", MoneyKind::expense},
    {u"Thu khác", MoneyKind::income},
}};

const QString entryTarget = u"money_entry"_s;

// Reads an integer column of a raw SQL row; despite the name it serves counts and enum columns
// too. A missing column, NULL or a value of another type gives 0.
qint64 sumColumn(const SqlRow &row, const QString &column)
{
    const std::optional<SqlValue> value = row.value(column);
    if (!value || !std::holds_alternative<qint64>(*value))
        return 0;
    return std::get<qint64>(*value);
}

} // namespace

QString moneySourceCode(MoneySource source)
{
    // The stored enum's own value names: one list for the database and the audit texts.
    const std::string_view name = StoredEnum<MoneySource>::valueNames.at(size_t(source));
    // A string_view need not end in a zero, so the length is passed along. The value names must
    // stay within Latin-1 for this conversion.
    return QLatin1String(name.data(), qsizetype(name.size()));
}

MoneyRepository::MoneyRepository(const StoreContext &ctx)
    : ctx_(ctx)
{ }

// The actor may be absent even when the check passes, so callers that store who acted must handle
// an empty result.
std::optional<Actor> MoneyRepository::need() const
{
    return ctx_.require(Permission::manageMoney);
}

// Days are compared as text in this class, so businessDateOf() and ymd() must agree on one format
// that sorts by date.
QString MoneyRepository::today() const
{
    return businessDateOf(ctx_.now());
}

std::optional<QString> MoneyRepository::setting(const QString &key) const
{
    return readAppSetting(ctx_.db(), key);
}

void MoneyRepository::putSetting(const QString &key, const QString &value) const
{
    ctx_.db().appSettings().insertOnConflictUpdate(
        AppSettingsCompanion::insert({.key = key, .value = value}));
}

// ---- Opening balances and balances

OpeningBalances MoneyRepository::openingBalances() const
{
    need();
    // The date stays empty until opening balances have been set, and currentBalances() takes that
    // as "no book yet".
    return {
        .cash = amountOrZero(setting(openCashKey())),
        .bank = amountOrZero(setting(openBankKey())),
        .ewallet = amountOrZero(setting(openEwalletKey())),
        .date = setting(openDateKey()),
    };
}

// Amounts, start day and audit record are written in one transaction, so a reader does not meet
// new amounts with an old start day. Saving again replaces the earlier opening values, and
// balances are then counted from the new day.
void MoneyRepository::setOpeningBalances(qint64 cash, qint64 bank, qint64 ewallet, QDate from) const
{
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        need();
        // All three amounts are checked before the first setting is written; zero is allowed, a
        // negative amount is not.
        for (const qint64 amount : {cash, bank, ewallet}) {
            if (amount < 0 || amount > maxAmountVnd)
                throw AppException(u"Số dư đầu kỳ không hợp lệ."_s);
        }
        const QString start = ymd(from);
        // Today is accepted as the start day. The validity test comes first, so the text of an
        // invalid date is never compared.
        if (!from.isValid() || start > today())
            throw AppException(u"Ngày bắt đầu sổ không được ở tương lai."_s);
        putSetting(openCashKey(), QString::number(cash));
        putSetting(openBankKey(), QString::number(bank));
        putSetting(openEwalletKey(), QString::number(ewallet));
        putSetting(openDateKey(), start);
        ctx_.audit(AuditAction::moneySettingChanged,
            {.detail = u"Số dư đầu kỳ từ "_s + start + u": tiền mặt "_s + QString::number(cash)
                    + u" đ, ngân hàng "_s + QString::number(bank) + u" đ, ví "_s
                    + QString::number(ewallet) + u" đ"_s});
    });
}

// Adds the movements from the opening day up to today, both included, to the opening amounts. The
// opening amounts must therefore be those from before that day's first sale. With 500000 cash at
// the start, 1200000 in paid cash orders and a cash expense of 300000, cash comes to 1400000.
// Gives no value when no opening day is set.
std::optional<MoneyBalances> MoneyRepository::currentBalances() const
{
    // This call also makes the permission check for the whole method.
    const OpeningBalances opening = openingBalances();
    if (!opening.date)
        return std::nullopt;
    const QString end = today();
    // setOpeningBalances() refuses a future start, but the clock may have been set back since. The
    // book has not begun then, and each balance is zero.
    if (end < *opening.date)
        return MoneyBalances {};

    MoneyBalances balances {opening.cash, opening.bank, opening.ewallet};
    auto add = [&](MoneySource source, qint64 amount) {
        qint64 &slot = source == MoneySource::cash ? balances.cash
            : source == MoneySource::bank          ? balances.bank
                                                   : balances.ewallet;
        // An overflow ends in an error message rather than in a wrapped, wrong balance.
        const std::optional<qint64> sum = addExact(slot, amount);
        if (!sum)
            throw AppException(u"Số dư vượt quá giới hạn tính toán."_s);
        slot = *sum;
    };

    // Aggregates in SQL: a busy year holds a few hundred thousand orders.
    const QList<SqlRow> orderSums = ctx_.db().customSelect(
        u"SELECT payment_method, SUM(total_vnd) AS total FROM orders "
        u"WHERE status = ?1 AND business_date BETWEEN ?2 AND ?3 GROUP BY payment_method"_s,
        {qint64(OrderStatus::paid), *opening.date, end});
    for (const SqlRow &row : orderSums) {
        const std::optional<SqlValue> method = row.value(u"payment_method"_s);
        // A paid order without a stored payment method forms a group of its own with NULL here; it
        // cannot be assigned to a source and is passed over.
        if (!method || !std::holds_alternative<qint64>(*method))
            continue;
        const qint64 index = std::get<qint64>(*method);
        // The number comes straight from SQL, so its range is tested before the cast to the enum.
        // This relies on ewallet being the last value of PaymentMethod.
        if (index < 0 || index > qint64(PaymentMethod::ewallet))
            continue;
        // A payment method that maps to no money source adds to none of the balances.
        if (const auto source = moneySourceOf(PaymentMethod(index)))
            add(*source, sumColumn(row, u"total"_s));
    }

    const QList<SqlRow> entrySums = ctx_.db().customSelect(
        u"SELECT kind, source, SUM(amount_vnd) AS total FROM money_entries "
        u"WHERE voided_at IS NULL AND business_date BETWEEN ?1 AND ?2 GROUP BY kind, source"_s,
        {*opening.date, end});
    for (const SqlRow &row : entrySums) {
        const qint64 kind = sumColumn(row, u"kind"_s);
        const qint64 source = sumColumn(row, u"source"_s);
        // As above, a source outside the enum is skipped before it is cast; ewallet must stay the
        // last value.
        if (source < 0 || source > qint64(MoneySource::ewallet))
            continue;
        const qint64 total = sumColumn(row, u"total"_s);
        // Amounts are stored positive and the kind gives the direction, so an expense is negated
        // before it is added. A row of another kind changes nothing.
        if (kind == qint64(MoneyKind::income))
            add(MoneySource(source), total);
        else if (kind == qint64(MoneyKind::expense))
            add(MoneySource(source), checkedNegate(total));
    }
    return balances;
}

// ---- Vouchers

QList<MoneyEntry> MoneyRepository::list(const QString &from, const QString &to) const
{
    need();
    const auto &e = ctx_.db().moneyEntries();
    // Both end days are included, and voided vouchers are listed too. Vouchers of the same day
    // come with the highest id first.
    return e.select()
        .where(e.businessDate.isBetween(from, to))
        .orderBy({e.businessDate.desc(), e.id.desc()})
        .get();
}

MoneyEntry MoneyRepository::getEntry(qint64 id) const
{
    need();
    const auto &e = ctx_.db().moneyEntries();
    return e.select().where(e.id.equals(id)).getSingle();
}

// Checks amount, category and date in that order and reports the first that fails. The insert and
// its audit record share the transaction, so a voucher is not kept without its record.
qint64 MoneyRepository::addEntry(const NewMoneyEntry &entry) const
{
    return ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const std::optional<Actor> actor = need();
        // The amount is at least 1 and never carries a sign; an expense is told apart by its kind.
        if (entry.amountVnd < 1 || entry.amountVnd > maxAmountVnd)
            throw AppException(u"Số tiền không hợp lệ."_s);
        const auto &c = ctx_.db().moneyCategories();
        const std::optional<MoneyCategory> cat
            = c.select().where(c.id.equals(entry.categoryId)).getSingleOrNull();
        if (!cat || !cat->isActive)
            throw AppException(u"Danh mục không hợp lệ."_s);
        // The kind is stored on the voucher and on the category alike, and the balances go by the
        // voucher's. This test keeps the two from contradicting each other.
        if (cat->kind != entry.kind)
            throw AppException(u"Danh mục không đúng loại (thu/chi)."_s);

        const QDate todayDate = ctx_.now().date();
        if (!entry.date.isValid() || entry.date > todayDate)
            throw AppException(u"Không được lập phiếu cho ngày tương lai."_s);
        // The earliest day itself is still accepted. With the 31 days named in the message, a
        // voucher made on 31 March can go back to 28 February in a common year.
        if (entry.date < todayDate.addDays(-backDatingDays))
            throw AppException(u"Chỉ được nhập bù tối đa 31 ngày trước."_s);
        const QString day = ymd(entry.date);

        const QString note = cleanText(entry.note, maxNote, u"Ghi chú"_s);
        const QString counterparty
            = cleanText(entry.counterparty, maxCounterparty, u"Đối tượng"_s);

        // The business date is the day the money counts for, while createdAt is the moment of
        // entry and decides how long the voucher can be edited. The actor's name is stored beside
        // the id, so the voucher can show it without a lookup.
        const qint64 id = ctx_.db().moneyEntries().insert(MoneyEntriesCompanion::insert({
            .kind = entry.kind,
            .amountVnd = entry.amountVnd,
            .categoryId = cat->id,
            .source = entry.source,
            .businessDate = day,
            .note = noneWhenEmpty(note),
            .counterparty = noneWhenEmpty(counterparty),
            .createdAt = ctx_.now(),
            .createdBy = actor ? std::optional<qint64>(actor->id()) : std::nullopt,
            .createdByName = actor ? std::optional<QString>(actor->name()) : std::nullopt,
        }));
        QString detail = (entry.kind == MoneyKind::income ? u"Thu "_s : u"Chi "_s)
            + QString::number(entry.amountVnd) + u" đ, "_s + cat->name + u", "_s
            + moneySourceCode(entry.source) + u", ngày "_s + day;
        // A voucher entered for an earlier day is marked as such in the audit text.
        if (day != today())
            detail += u" (nhập bù)"_s;
        ctx_.audit(AuditAction::moneyCreated,
            {.detail = detail, .targetId = QString::number(id), .targetType = entryTarget});
        return id;
    });
}

// The common gate for changing a note or a picture. It throws for a voided voucher or one created
// on an earlier day, and otherwise returns the row. It makes no permission check, so callers run
// need() first.
MoneyEntry MoneyRepository::editableEntry(qint64 id) const
{
    const auto &e = ctx_.db().moneyEntries();
    const MoneyEntry entry = e.select().where(e.id.equals(id)).getSingle();
    if (entry.voidedAt)
        throw AppException(u"Phiếu đã hủy, không sửa được."_s);
    // The day of creation counts, not the business date: a voucher entered today for last week can
    // be edited today, but not tomorrow.
    if (businessDateOf(entry.createdAt) != today())
        throw AppException(u"Chỉ sửa được trong ngày lập phiếu. Hãy hủy và lập phiếu mới."_s);
    return entry;
}

void MoneyRepository::updateEntry(qint64 id, const QString &note) const
{
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        need();
        // Called for its refusals; the returned row is not needed.
        editableEntry(id);
        const QString cleaned = cleanText(note, maxNote, u"Ghi chú"_s);
        const auto &e = ctx_.db().moneyEntries();
        // Amount, category, source and date are left out on purpose of this change: a mistake in
        // those is corrected by voiding the voucher and making a new one.
        MoneyEntriesCompanion change;
        change.note = noneWhenEmpty(cleaned);
        change.updatedAt = ctx_.now();
        e.update(change, e.id.equals(id));
        ctx_.audit(AuditAction::moneyEdited,
            {.detail = u"Sửa phiếu #"_s + QString::number(id),
                .targetId = QString::number(id),
                .targetType = entryTarget});
    });
}

// Does not pass through editableEntry(), so a voucher from an earlier day can still be voided. The
// row stays in the table and in list(), while currentBalances() leaves it out because voided_at is
// set.
void MoneyRepository::voidEntry(qint64 id, const QString &reason) const
{
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const std::optional<Actor> actor = need();
        const QString cleaned = cleanText(reason, maxReason, u"Lý do hủy"_s);
        if (cleaned.isEmpty())
            throw AppException(u"Cần nhập lý do hủy."_s);
        const auto &e = ctx_.db().moneyEntries();
        const MoneyEntry entry = e.select().where(e.id.equals(id)).getSingle();
        // A second void would overwrite the first person, time and reason.
        if (entry.voidedAt)
            throw AppException(u"Phiếu đã bị hủy trước đó."_s);
        MoneyEntriesCompanion change;
        change.voidedAt = ctx_.now();
        change.voidedBy = actor ? std::optional<qint64>(actor->id()) : std::nullopt;
        change.voidedByName = actor ? std::optional<QString>(actor->name()) : std::nullopt;
        change.voidReason = cleaned;
        e.update(change, e.id.equals(id));
        ctx_.audit(AuditAction::moneyVoided,
            {.detail = u"Hủy phiếu #"_s + QString::number(id) + u" ("_s + kindWord(entry.kind)
                    + u" "_s + QString::number(entry.amountVnd) + u" đ). Lý do: "_s + cleaned,
                .targetId = QString::number(id),
                .targetType = entryTarget});
    });
}

// ---- Evidence pictures

QList<MoneyAttachment> MoneyRepository::attachments(qint64 entryId) const
{
    need();
    const auto &a = ctx_.db().moneyAttachments();
    return a.select().where(a.entryId.equals(entryId)).orderBy({a.id.asc()}).get();
}

qint64 MoneyRepository::addAttachment(qint64 entryId, const QByteArray &png) const
{
    return ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        need();
        editableEntry(entryId);
        if (!isPng(png))
            throw AppException(u"Ảnh chứng từ không hợp lệ (cần PNG)."_s);
        // The limit applies to the raw picture. Base64 turns each 3 bytes into 4 characters, so
        // 300000 bytes are stored as 400000 characters.
        if (png.size() > maxAttachmentBytes)
            throw AppException(u"Ảnh chứng từ quá lớn sau khi thu nhỏ."_s);
        const auto &a = ctx_.db().moneyAttachments();
        // Counted in SQL: each stored picture is up to 700 kB of text.
        const QList<SqlRow> counted = ctx_.db().customSelect(
            u"SELECT COUNT(*) AS n FROM money_attachments WHERE entry_id = ?1"_s, {entryId});
        // COUNT gives one row even when nothing matches, so first() has a row to read. The new
        // picture is not counted yet, hence the test for "at least": with the limit of 3 from the
        // message, two stored pictures let a third in and three refuse a fourth.
        if (sumColumn(counted.first(), u"n"_s) >= maxAttachmentsPerEntry)
            throw AppException(u"Mỗi phiếu tối đa 3 ảnh chứng từ."_s);
        const qint64 id = a.insert(MoneyAttachmentsCompanion::insert({
            .entryId = entryId,
            .dataBase64 = QString::fromLatin1(png.toBase64()),
            .createdAt = ctx_.now(),
        }));
        ctx_.audit(AuditAction::moneyEdited,
            {.detail = u"Thêm ảnh chứng từ vào phiếu #"_s + QString::number(entryId),
                .targetId = QString::number(entryId),
                .targetType = entryTarget});
        return id;
    });
}

void MoneyRepository::removeAttachment(qint64 attachmentId) const
{
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        need();
        const auto &a = ctx_.db().moneyAttachments();
        // The caller knows only the picture's id. The row is read before the delete because its
        // voucher id is needed for the edit check and for the audit record.
        const MoneyAttachment row = a.select().where(a.id.equals(attachmentId)).getSingle();
        editableEntry(row.entryId);
        a.deleteWhere(a.id.equals(attachmentId));
        ctx_.audit(AuditAction::moneyEdited,
            {.detail = u"Xóa ảnh chứng từ của phiếu #"_s + QString::number(row.entryId),
                .targetId = QString::number(row.entryId),
                .targetType = entryTarget});
    });
}

// Works on a row already read and needs no database. By default Qt skips characters that are not
// Base64 and returns altered bytes; the abort option makes damaged text give no value instead.
std::optional<QByteArray> MoneyRepository::attachmentBytes(const MoneyAttachment &attachment)
{
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        attachment.dataBase64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

// ---- Categories

MoneyCategory MoneyRepository::category(qint64 id) const
{
    // No permission check here: renameCategory() and setCategoryActive() have made it before they
    // call. An id without a row ends in an error from getSingle(), before anything is written.
    const auto &c = ctx_.db().moneyCategories();
    return c.select().where(c.id.equals(id)).getSingle();
}

void MoneyRepository::ensureSeeded() const
{
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        // The marker, not the presence of rows, decides whether seeding is finished, so renamed or
        // hidden defaults do not come back.
        if (setting(seededKey()))
            return;
        const auto &c = ctx_.db().moneyCategories();
        // A table that already has categories gets no defaults, but the marker is set all the
        // same, so this test runs once.
        if (c.select().limit(1).get().isEmpty()) {
            qint64 order = 0;
            for (const DefaultCategory &d : defaultCategories)
                c.insert(MoneyCategoriesCompanion::insert(
                    {.name = QString::fromUtf16(d.name), .kind = d.kind, .sortOrder = order++}));
        }
        // Written in the same transaction as the rows: if an insert fails, neither stays and the
        // next call tries again.
        putSetting(seededKey(), u"1"_s);
    });
}

QList<MoneyCategory> MoneyRepository::categories(
    std::optional<MoneyKind> kind, bool includeInactive) const
{
    need();
    // Makes this a read that can write on its first use; the permission check above it keeps a
    // refused caller from triggering that.
    ensureSeeded();
    const auto &c = ctx_.db().moneyCategories();
    auto query = c.select();
    if (kind)
        query.where(c.kind.equals(*kind));
    if (!includeInactive)
        query.where(c.isActive.equals(true));
    return query.orderBy({c.sortOrder.asc(), c.id.asc()}).get();
}

qint64 MoneyRepository::addCategory(const QString &name, MoneyKind kind) const
{
    // Checked before seeding so that a refused caller writes nothing, and again below because the
    // second transaction stands on its own.
    need();
    // Seeding writes: done first, in a transaction of its own, so that what follows reads
    // before it writes.
    ensureSeeded();
    return ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        need();
        const QString cleaned = cleanText(name, maxCategoryName, u"Tên danh mục"_s);
        if (cleaned.isEmpty())
            throw AppException(u"Cần nhập tên danh mục."_s);
        const auto &c = ctx_.db().moneyCategories();
        const QString lowered = cleaned.toLower();
        // Hidden categories count as duplicates too, while the same name under the other kind is
        // allowed. Comparing in C++ lets toLower() fold accented Vietnamese letters as well.
        for (const MoneyCategory &existing : c.select().where(c.kind.equals(kind)).get()) {
            if (existing.name.toLower() == lowered)
                throw AppException(u"Danh mục này đã có."_s);
        }
        const QList<SqlRow> highest = ctx_.db().customSelect(
            u"SELECT MAX(sort_order) AS m FROM money_categories"_s);
        const std::optional<SqlValue> top
            = highest.isEmpty() ? std::nullopt : highest.first().value(u"m"_s);
        // MAX over an empty table is NULL, and the first category then gets 1. The maximum spans
        // both kinds, so right after seeding with orders 0 to 7 the next category gets 8.
        const qint64 nextOrder
            = top && std::holds_alternative<qint64>(*top) ? std::get<qint64>(*top) + 1 : 1;
        const qint64 id = c.insert(MoneyCategoriesCompanion::insert(
            {.name = cleaned, .kind = kind, .sortOrder = nextOrder}));
        ctx_.audit(AuditAction::moneySettingChanged,
            {.detail = u"Thêm danh mục "_s + kindWord(kind) + u": "_s + cleaned});
        return id;
    });
}

void MoneyRepository::renameCategory(qint64 id, const QString &name) const
{
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        need();
        const QString cleaned = cleanText(name, maxCategoryName, u"Tên danh mục"_s);
        if (cleaned.isEmpty())
            throw AppException(u"Cần nhập tên danh mục."_s);
        // The old name is read before the update, as the audit text shows both names.
        const MoneyCategory before = category(id);
        const auto &c = ctx_.db().moneyCategories();
        MoneyCategoriesCompanion change;
        change.name = cleaned;
        c.update(change, c.id.equals(id));
        ctx_.audit(AuditAction::moneySettingChanged,
            {.detail = u"Đổi tên danh mục "_s + quoted(before.name) + u" → "_s + quoted(cleaned)});
    });
}

// Hiding a category leaves its vouchers as they are. addEntry() refuses it for new ones, and
// categories() lists it only when inactive rows are asked for.
void MoneyRepository::setCategoryActive(qint64 id, bool active) const
{
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        need();
        // The row supplies the name for the audit text.
        const MoneyCategory row = category(id);
        const auto &c = ctx_.db().moneyCategories();
        MoneyCategoriesCompanion change;
        change.isActive = active;
        c.update(change, c.id.equals(id));
        ctx_.audit(AuditAction::moneySettingChanged,
            {.detail = (active ? u"Hiện"_s : u"Ẩn"_s) + u" danh mục "_s + quoted(row.name)});
    });
}
