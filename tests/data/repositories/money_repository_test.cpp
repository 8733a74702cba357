/*
 * Exercises MoneyRepository through the MoneyStoreTest fixture: who may call it, its categories,
 * its vouchers with their PNG evidence, and the balances worked out from them. The tests share the
 * fixture's repository, session and clock, so a test changes the signed-in person or the date
 * first and then looks at what the next call does. Refusals are compared by their exact message
 * through refusalOf, where an empty string stands for a call that went through. Results are then
 * read back through the repository, by counting table rows, from the audit log or from the
 * settings. The last test leaves the C++ reading code aside and inspects the database file with
 * command-line programs.
 */
#include "money_fixture.h"

#include "data/db/tables/data_errors.h"

#include <QProcess>
#include <QStandardPaths>

#include <functional>

namespace {

// Keeps the order of the rows, so comparing the names also checks the sorting.
QStringList namesOf(const QList<MoneyCategory> &rows)
{
    QStringList names;
    for (const MoneyCategory &row : rows)
        names.append(row.name);
    return names;
}

// Keeps the order of the rows, so a comparison with expected ids checks the sorting and the
// selection together.
QList<qint64> idsOf(const QList<MoneyEntry> &rows)
{
    QList<qint64> ids;
    for (const MoneyEntry &row : rows)
        ids.append(row.id);
    return ids;
}

} // namespace

// ---- Access

TEST_F(MoneyStoreTest, EveryCallButAttachmentBytesNeedsASignedInManagerOrOwner)
{
    // The voucher, picture and category are made while the manager is still signed in. The calls
    // below thus get ids that exist, and a refusal comes from the access check and not from a
    // missing row.
    const qint64 entry = addEntry(MoneyKind::expense, 1000);
    const qint64 picture = money.addAttachment(entry, pngOfSize(100));
    const qint64 category = categoryOf(MoneyKind::income);
    const std::pair<const char *, std::function<void()>> calls[] = {
        {"openingBalances", [&] { money.openingBalances(); }},
        {"setOpeningBalances", [&] { money.setOpeningBalances(0, 0, 0, QDate(2026, 12, 1)); }},
        {"currentBalances", [&] { money.currentBalances(); }},
        {"list", [&] { money.list(u"2026-12-01"_s, u"2026-12-31"_s); }},
        {"categories", [&] { money.categories(); }},
        {"addCategory", [&] { money.addCategory(u"Mới"_s, MoneyKind::income); }},
        {"renameCategory", [&] { money.renameCategory(category, u"Mới"_s); }},
        {"setCategoryActive", [&] { money.setCategoryActive(category, false); }},
        {"addEntry", [&] { addEntry(MoneyKind::expense, 5); }},
        {"getEntry", [&] { money.getEntry(entry); }},
        {"updateEntry", [&] { money.updateEntry(entry, u"x"_s); }},
        {"voidEntry", [&] { money.voidEntry(entry, u"x"_s); }},
        {"attachments", [&] { money.attachments(entry); }},
        {"addAttachment", [&] { money.addAttachment(entry, pngOfSize(100)); }},
        {"removeAttachment", [&] { money.removeAttachment(picture); }},
    };
    // Counted after the setup, whose own writes are audited, so that the later comparison sees
    // just what the refused calls might have added.
    const qint64 auditBefore = rowCount(u"audit_log"_s);
    for (const auto &[name, call] : calls) {
        SCOPED_TRACE(name);
        // Each call is tried twice, and the two messages differ: nobody signed in gives the
        // sign-in message, a cashier the permission message. The cashier from one round is signed
        // out at the start of the next.
        session.signOut();
        EXPECT_EQ(refusalOf(call), signInRequired().message());
        session.signIn(cashier);
        EXPECT_EQ(refusalOf(call), permissionDenied().message());
    }
    EXPECT_EQ(rowCount(u"audit_log"_s), auditBefore);
    // The one voucher and the one picture are those of the setup; the refused addEntry,
    // addAttachment and removeAttachment changed neither count.
    EXPECT_EQ(rowCount(u"money_entries"_s), 1);
    EXPECT_EQ(rowCount(u"money_attachments"_s), 1);

    // Read straight from the table because attachments() would refuse the cashier who is still
    // signed in. Decoding the row is a static call that needs no session.
    const MoneyAttachment stored = db->moneyAttachments().select().getSingle();
    EXPECT_EQ(MoneyRepository::attachmentBytes(stored), pngOfSize(100));

    session.signIn(Actor(1, u"Chủ"_s, StaffRole::owner));
    // The manager's rights are shown by the setup, the owner's here. The voucher can still be
    // voided because both earlier attempts were refused.
    EXPECT_NO_THROW(money.voidEntry(entry, u"Nhầm"_s));
}

TEST_F(MoneyStoreTest, InternalContextChecksNothingAndWritesNoAuditRow)
{
    session.signOut();
    // The internal context is given no actor function, so there is nobody to check or to record.
    // The missing author name and the empty audit log below both follow from that.
    MoneyRepository internal(StoreContext::internal(db.db(), clock.clock()));
    const qint64 category = internal.categories(MoneyKind::expense).first().id;
    const qint64 id = internal.addEntry({.kind = MoneyKind::expense,
        .amountVnd = 1000,
        .categoryId = category,
        .date = clock.now().date()});
    EXPECT_EQ(internal.getEntry(id).createdByName, std::nullopt);
    EXPECT_EQ(rowCount(u"audit_log"_s), 0);
}

// ---- Categories

TEST_F(MoneyStoreTest, FirstReadSeedsTheEightDefaultsOnce)
{
    // The flag is absent until somebody reads the categories: the read itself writes the defaults
    // and the flag.
    EXPECT_EQ(settingValue(MoneyRepository::seededKey()), std::nullopt);
    const QList<MoneyCategory> all = money.categories();
    EXPECT_EQ(namesOf(all),
        (QStringList {u"Nguyên liệu"_s, u"Điện nước"_s, u"Mặt bằng"_s, u"Lương"_s,
            u"Sửa chữa"_s, u"Marketing"_s, u"Khác"_s, u"Thu khác"_s}));
    // The sort order runs through both kinds without a restart: the seven expense categories hold
    // 0 to 6 and the single income category holds 7.
    for (qsizetype i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].sortOrder, i);
        EXPECT_TRUE(all[i].isActive);
        EXPECT_EQ(all[i].kind, i < 7 ? MoneyKind::expense : MoneyKind::income);
    }
    EXPECT_EQ(settingValue(MoneyRepository::seededKey()), u"1"_s);

    // Hiding every category never brings the defaults back.
    for (const MoneyCategory &c : all)
        money.setCategoryActive(c.id, false);
    EXPECT_TRUE(money.categories().isEmpty());
    // The second argument includes hidden categories, so all eight rows are still there and only
    // their visibility has changed.
    EXPECT_EQ(money.categories(std::nullopt, true).size(), 8);
    EXPECT_EQ(rowCount(u"money_categories"_s), 8);
}

TEST_F(MoneyStoreTest, ABookWithItsOwnCategoriesGetsTheFlagButNoDefaults)
{
    // Inserted through the table and not through the repository, so the row is there before the
    // first repository call can seed anything.
    db->moneyCategories().insert(
        MoneyCategoriesCompanion::insert({.name = u"Tiền điện"_s, .kind = MoneyKind::expense}));
    EXPECT_EQ(namesOf(money.categories()), QStringList {u"Tiền điện"_s});
    EXPECT_EQ(settingValue(MoneyRepository::seededKey()), u"1"_s);

    // The flag with any value stops seeding, even over an empty table.
    TempDatabase other;
    // The value is "0" on purpose: the presence of the key decides, not what it says. A change
    // that read the value as true or false would seed this empty table.
    other->appSettings().insertOnConflictUpdate(
        AppSettingsCompanion::insert({.key = MoneyRepository::seededKey(), .value = u"0"_s}));
    MoneyRepository fresh(StoreContext(other.db(), clock.clock(), session.actorFn()));
    EXPECT_TRUE(fresh.categories().isEmpty());
}

TEST_F(MoneyStoreTest, AddCategoryRefusesADuplicateOfTheSameKindIgnoringCase)
{
    // Seeds the defaults first, since the duplicate cases compare against the seeded "Marketing"
    // and "Điện nước".
    money.categories();
    struct Case
    {
        QString name;
        MoneyKind kind;
        QString refusal;
    };
    // Names are cleaned before they are compared: "  ĐIỆN   NƯỚC " loses its outer and repeated
    // spaces and then equals "Điện nước" without regard to case, accented letters included. The
    // same name under the other kind is allowed. The length limit counts characters and not bytes,
    // so 60 times "ệ" passes although it takes 180 bytes in UTF-8.
    const Case cases[] = {
        {u"marketing"_s, MoneyKind::expense, u"Danh mục này đã có."_s},
        {u"  ĐIỆN   NƯỚC "_s, MoneyKind::expense, u"Danh mục này đã có."_s},
        {u"   "_s, MoneyKind::expense, u"Cần nhập tên danh mục."_s},
        {QString(61, u'a'), MoneyKind::expense, u"Tên danh mục tối đa 60 ký tự."_s},
        {u"Marketing"_s, MoneyKind::income, {}},
        {QString(60, u'ệ'), MoneyKind::expense, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(refusalOf([&] { money.addCategory(c.name, c.kind); }), c.refusal);
    }
    const QList<MoneyCategory> income = money.categories(MoneyKind::income);
    ASSERT_EQ(income.size(), 2);
    EXPECT_EQ(income[1].name, u"Marketing"_s);
    // New categories go after all existing ones of both kinds. The defaults hold 0 to 7, so the
    // income "Marketing" gets 8 and the 60-character expense name gets 9.
    EXPECT_EQ(income[1].sortOrder, 8);
    EXPECT_EQ(money.categories(MoneyKind::expense).last().sortOrder, 9);

    const QList<AuditLogData> rows = auditRows();
    // Two rows for the two accepted names: the refused names and the seeding of the defaults leave
    // no audit row.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].action, u"money_setting_changed"_s);
    EXPECT_EQ(rows[0].detail, u"Thêm danh mục thu: Marketing"_s);
    EXPECT_EQ(rows[0].targetType, std::nullopt);
    EXPECT_EQ(rows[0].actorName, manager.name());
}

TEST_F(MoneyStoreTest, RenameChecksNoOtherCategoryAndHidingKeepsItListedWithIncludeInactive)
{
    const QList<MoneyCategory> expense = money.categories(MoneyKind::expense);
    // The duplicate check belongs to addCategory alone. Renaming "Nguyên liệu" to the name of
    // another expense category is accepted, which is why "Marketing" is counted twice below.
    money.renameCategory(expense[0].id, u" Marketing "_s);
    EXPECT_EQ(refusalOf([&] { money.renameCategory(expense[0].id, u" "_s); }),
        u"Cần nhập tên danh mục."_s);
    // Hidden, shown and hidden again, so that the audit list below has to hold one row for each
    // switch, in order, and the category ends up hidden.
    money.setCategoryActive(expense[1].id, false);
    money.setCategoryActive(expense[1].id, true);
    money.setCategoryActive(expense[1].id, false);

    const QStringList active = namesOf(money.categories(MoneyKind::expense));
    EXPECT_EQ(active.count(u"Marketing"_s), 2);
    EXPECT_FALSE(active.contains(u"Điện nước"_s));
    EXPECT_TRUE(namesOf(money.categories(MoneyKind::expense, true)).contains(u"Điện nước"_s));

    QStringList details;
    for (const AuditLogData &row : auditRows())
        details.append(row.detail.value_or(QString()));
    // Four details for four successful changes; the refused blank rename is not among them. The
    // rename records both the old name and the cleaned new one.
    EXPECT_EQ(details,
        (QStringList {u"Đổi tên danh mục \"Nguyên liệu\" → \"Marketing\""_s,
            u"Ẩn danh mục \"Điện nước\""_s, u"Hiện danh mục \"Điện nước\""_s,
            u"Ẩn danh mục \"Điện nước\""_s}));
    // An unknown id is not a refusal with a message for the user: it surfaces as the error for a
    // single-row read that found no row.
    EXPECT_THROW(money.renameCategory(999, u"X"_s), SingleRowError);
}

// ---- Vouchers

TEST_F(MoneyStoreTest, AddEntryChecksAmountCategoryAndDateInOrder)
{
    const qint64 expense = categoryOf(MoneyKind::expense);
    const qint64 income = categoryOf(MoneyKind::income);
    // Taken before it is hidden, because the plain listing leaves hidden categories out
    // afterwards.
    const qint64 hidden = money.categories(MoneyKind::expense)[1].id;
    money.setCategoryActive(hidden, false);
    const QDate today = clock.now().date();
    struct Case
    {
        const char *what;
        qint64 amount;
        qint64 category;
        QDate date;
        QString refusal;
    };
    // The second row is wrong twice, with an amount of 10^12 + 1 and an unknown category, and must
    // report the amount, which fixes the order of those two checks. Both ends of the amount range,
    // 1 and 10^12, are accepted. With the clock on 2026-12-14, 31 days back is 2026-11-13 and
    // still allowed, while 2026-11-12 is refused.
    const Case cases[] = {
        {"zero", 0, expense, today, u"Số tiền không hợp lệ."_s},
        {"above 10^12", 1'000'000'000'001, 999, today, u"Số tiền không hợp lệ."_s},
        {"one", 1, expense, today, {}},
        {"10^12", 1'000'000'000'000, expense, today, {}},
        {"unknown category", 5, 999, today, u"Danh mục không hợp lệ."_s},
        {"hidden category", 5, hidden, today, u"Danh mục không hợp lệ."_s},
        {"other kind", 5, income, today, u"Danh mục không đúng loại (thu/chi)."_s},
        {"tomorrow", 5, expense, today.addDays(1), u"Không được lập phiếu cho ngày tương lai."_s},
        {"31 days back", 5, expense, today.addDays(-31), {}},
        {"32 days back", 5, expense, today.addDays(-32),
            u"Chỉ được nhập bù tối đa 31 ngày trước."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Counted afresh for each case, as the accepted cases add rows: the count must grow by one
        // on success and stay put on refusal.
        const qint64 before = rowCount(u"money_entries"_s);
        const QString refusal = refusalOf([&] {
            money.addEntry({.kind = MoneyKind::expense,
                .amountVnd = c.amount,
                .categoryId = c.category,
                .date = c.date});
        });
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(rowCount(u"money_entries"_s), before + (c.refusal.isEmpty() ? 1 : 0));
    }
    EXPECT_EQ(rowCount(u"audit_log"_s), 1 + 3); // the hiding and the three vouchers
}

TEST_F(MoneyStoreTest, AddEntryCleansTextsAndRecordsWhoAndWhen)
{
    // The note mixes double spaces, a newline and a tab, all of which collapse to single spaces.
    // The counterparty holds nothing but whitespace and must be stored as null, not as an empty
    // string.
    const qint64 id = money.addEntry({
        .kind = MoneyKind::income,
        .amountVnd = 250000,
        .categoryId = categoryOf(MoneyKind::income),
        .source = MoneySource::ewallet,
        .date = clock.now().date(),
        .note = u"  Bán  ve chai\n\t cũ "_s,
        .counterparty = u" \n "_s,
    });
    const MoneyEntry e = money.getEntry(id);
    EXPECT_EQ(e.kind, MoneyKind::income);
    EXPECT_EQ(e.amountVnd, 250000);
    EXPECT_EQ(e.source, MoneySource::ewallet);
    EXPECT_EQ(e.businessDate, u"2026-12-14"_s);
    EXPECT_EQ(e.note, u"Bán ve chai cũ"_s);
    EXPECT_EQ(e.counterparty, std::nullopt);
    EXPECT_EQ(e.createdAt, clock.now());
    EXPECT_EQ(e.createdBy, manager.id());
    EXPECT_EQ(e.createdByName, manager.name());
    // Creation leaves the update time empty, so a set value means that the voucher was edited
    // later.
    EXPECT_EQ(e.updatedAt, std::nullopt);
    EXPECT_EQ(e.voidedAt, std::nullopt);

    const QList<AuditLogData> rows = auditRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].action, u"money_created"_s);
    // The detail keeps the amount as plain digits and the category by its name, so the audit row
    // can be read without looking up the category.
    EXPECT_EQ(rows[0].detail, u"Thu 250000 đ, Thu khác, ewallet, ngày 2026-12-14"_s);
    EXPECT_EQ(rows[0].targetType, u"money_entry"_s);
    EXPECT_EQ(rows[0].targetId, QString::number(id));

    // Over-long texts refuse the whole voucher: no row, no audit row.
    const auto tooLong = [&](QString note, QString counterparty) {
        // Both texts are passed in so that one can be too long while the other is fine; an empty
        // result means the voucher was stored.
        return refusalOf([&] {
            money.addEntry({.kind = MoneyKind::expense,
                .amountVnd = 5,
                .categoryId = categoryOf(MoneyKind::expense),
                .date = clock.now().date(),
                .note = note,
                .counterparty = counterparty});
        });
    };
    EXPECT_EQ(tooLong(QString(201, u'x'), {}), u"Ghi chú tối đa 200 ký tự."_s);
    EXPECT_EQ(tooLong({}, QString(61, u'x')), u"Đối tượng tối đa 60 ký tự."_s);
    // Exactly at both limits, with a letter that takes three bytes in UTF-8: the limits of 200 and
    // 60 count characters.
    EXPECT_EQ(tooLong(QString(200, u'ữ'), QString(60, u'ữ')), QString());
    // The first voucher and the one exactly at the limits; the two over-long ones left no row.
    EXPECT_EQ(rowCount(u"money_entries"_s), 2);
}

TEST_F(MoneyStoreTest, ABackDatedVoucherSaysSoInItsAuditDetail)
{
    // The clock stands on 2026-12-14, so this voucher is dated ten days back and its detail ends
    // in "(nhập bù)". The voucher dated today in the test above has no such ending.
    addEntry(MoneyKind::expense, 1200, MoneySource::bank, QDate(2026, 12, 4));
    EXPECT_EQ(auditRows().last().detail,
        u"Chi 1200 đ, Nguyên liệu, bank, ngày 2026-12-04 (nhập bù)"_s);
}

TEST_F(MoneyStoreTest, ListIsInclusiveNewestDateFirstThenHighestId)
{
    // Two vouchers share 2026-12-01, so only their ids can order them: c was added after a and
    // comes first. The dates 1 and 10 December are the ends of the range asked for below, and d
    // lies one day outside it.
    const qint64 a = addEntry(MoneyKind::expense, 1, MoneySource::cash, QDate(2026, 12, 1));
    const qint64 b = addEntry(MoneyKind::expense, 1, MoneySource::cash, QDate(2026, 12, 10));
    const qint64 c = addEntry(MoneyKind::income, 1, MoneySource::cash, QDate(2026, 12, 1));
    const qint64 d = addEntry(MoneyKind::income, 1, MoneySource::cash, QDate(2026, 11, 30));
    // Voiding does not take a voucher out of the list; b still leads the result.
    money.voidEntry(b, u"Nhầm"_s);
    EXPECT_EQ(idsOf(money.list(u"2026-12-01"_s, u"2026-12-10"_s)), (QList<qint64> {b, c, a}));
    EXPECT_EQ(idsOf(money.list(u"2026-11-30"_s, u"2026-11-30"_s)), QList<qint64> {d});
}

TEST_F(MoneyStoreTest, EditingFollowsTheDayTheVoucherWasEntered)
{
    // Entered today for ten days back: editable until midnight.
    const qint64 backDated = addEntry(MoneyKind::expense, 1, MoneySource::cash, QDate(2026, 12, 4));
    // Moves the clock on so that the update time can be told apart from the creation time.
    clock.advanceSeconds(60);
    money.updateEntry(backDated, u"  Hóa   đơn "_s);
    const MoneyEntry edited = money.getEntry(backDated);
    EXPECT_EQ(edited.note, u"Hóa đơn"_s);
    EXPECT_EQ(edited.updatedAt, clock.now());
    // An edit changes the note and stamps the update time; amount and business date stay as
    // entered.
    EXPECT_EQ(edited.amountVnd, 1);
    EXPECT_EQ(edited.businessDate, u"2026-12-04"_s);
    // A note that is blank after cleaning clears the stored one to null and is not refused.
    money.updateEntry(backDated, u"   "_s);
    EXPECT_EQ(money.getEntry(backDated).note, std::nullopt);
    const qint64 picture = money.addAttachment(backDated, pngOfSize(200));
    EXPECT_EQ(auditRows().last().detail, u"Thêm ảnh chứng từ vào phiếu #1"_s);

    // Entered yesterday for today: no longer editable, but it can be voided.
    clock.set(QDateTime(QDate(2026, 12, 13), QTime(23, 59)));
    const qint64 late = addEntry(MoneyKind::expense, 1);
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    const QString notToday = u"Chỉ sửa được trong ngày lập phiếu. Hãy hủy và lập phiếu mới."_s;
    EXPECT_EQ(refusalOf([&] { money.updateEntry(late, u"x"_s); }), notToday);
    EXPECT_EQ(refusalOf([&] { money.addAttachment(late, pngOfSize(200)); }), notToday);
    // The picture belongs to the voucher entered on the 14th, which was still editable that day.
    // The clock has to reach the 15th before its removal can be refused for the date.
    clock.set(QDateTime(QDate(2026, 12, 15), QTime(8, 0)));
    EXPECT_EQ(refusalOf([&] { money.removeAttachment(picture); }), notToday);
    EXPECT_NO_THROW(money.voidEntry(late, u"Trùng"_s));
    EXPECT_EQ(rowCount(u"money_attachments"_s), 1);
}

TEST_F(MoneyStoreTest, VoidIsFinalNeedsAReasonAndFreezesTheVoucher)
{
    const qint64 id = addEntry(MoneyKind::income, 750000);
    const qint64 picture = money.addAttachment(id, pngOfSize(300));
    // The reason is cleaned before it is checked, so a space and a tab count as no reason. Neither
    // refusal changes the voucher, which is why the valid call below still succeeds.
    EXPECT_EQ(refusalOf([&] { money.voidEntry(id, u" \t "_s); }), u"Cần nhập lý do hủy."_s);
    EXPECT_EQ(refusalOf([&] { money.voidEntry(id, QString(201, u'x')); }),
        u"Lý do hủy tối đa 200 ký tự."_s);
    // Separates the time of voiding from the time of entry, so that a wrong timestamp would show.
    clock.advanceSeconds(30);
    money.voidEntry(id, u" Nhập   nhầm "_s);
    const MoneyEntry voided = money.getEntry(id);
    EXPECT_EQ(voided.voidedAt, clock.now());
    EXPECT_EQ(voided.voidedBy, manager.id());
    EXPECT_EQ(voided.voidedByName, manager.name());
    EXPECT_EQ(voided.voidReason, u"Nhập nhầm"_s);
    EXPECT_EQ(auditRows().last().action, u"money_voided"_s);
    EXPECT_EQ(auditRows().last().detail, u"Hủy phiếu #1 (thu 750000 đ). Lý do: Nhập nhầm"_s);

    EXPECT_EQ(refusalOf([&] { money.voidEntry(id, u"Lần hai"_s); }),
        u"Phiếu đã bị hủy trước đó."_s);
    // Entry and void fall on the same day, so these refusals come from the voided state and not
    // from the day limit.
    const QString voidedRefusal = u"Phiếu đã hủy, không sửa được."_s;
    EXPECT_EQ(refusalOf([&] { money.updateEntry(id, u"x"_s); }), voidedRefusal);
    EXPECT_EQ(refusalOf([&] { money.addAttachment(id, pngOfSize(300)); }), voidedRefusal);
    EXPECT_EQ(refusalOf([&] { money.removeAttachment(picture); }), voidedRefusal);
    // The evidence of a voided voucher can still be read, and the refused second void has not
    // replaced the first reason.
    EXPECT_EQ(money.attachments(id).size(), 1);
    EXPECT_EQ(money.getEntry(id).voidReason, u"Nhập nhầm"_s);
}

// ---- Evidence pictures

TEST_F(MoneyStoreTest, AttachmentsArePngsOfAtMost512000BytesThreePerVoucher)
{
    const qint64 id = addEntry(MoneyKind::expense, 1000);
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QString refusal;
    };
    // The rows run in order against one voucher and build on each other: the first three are
    // refused and take no place, the next three fill the voucher, and the seventh meets the limit
    // of three. The 8-byte PNG signature without content is not enough. The size limit applies to
    // the raw bytes, not to the Base64 text, which takes 682,668 characters for 512,000 bytes.
    const Case cases[] = {
        {"signature alone", QByteArray("\x89PNG\r\n\x1a\n", 8), u"Ảnh chứng từ không hợp lệ (cần PNG)."_s},
        {"a JPEG", QByteArray("\xff\xd8\xff\xe0 0123456789", 15), u"Ảnh chứng từ không hợp lệ (cần PNG)."_s},
        {"512,001 bytes", pngOfSize(512'001), u"Ảnh chứng từ quá lớn sau khi thu nhỏ."_s},
        {"512,000 bytes", pngOfSize(512'000), {}},
        {"second", pngOfSize(1000), {}},
        {"third", pngOfSize(1001), {}},
        {"fourth", pngOfSize(1002), u"Mỗi phiếu tối đa 3 ảnh chứng từ."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusalOf([&] { money.addAttachment(id, c.bytes); }), c.refusal);
    }
    const QList<MoneyAttachment> stored = money.attachments(id);
    ASSERT_EQ(stored.size(), 3);
    EXPECT_LT(stored[0].id, stored[1].id);
    // Standard padded Base64: 1000 bytes need two "=" at the end.
    EXPECT_TRUE(stored[1].dataBase64.endsWith(u"=="_s));
    EXPECT_EQ(stored[1].dataBase64, QString::fromLatin1(pngOfSize(1000).toBase64()));
    EXPECT_EQ(stored[1].createdAt, clock.now());
    // The accepted cases start at index 3, so stored picture i belongs to case 3 + i. Adding or
    // moving rows in the table shifts this offset.
    for (qsizetype i = 0; i < 3; ++i)
        EXPECT_EQ(MoneyRepository::attachmentBytes(stored[i]), cases[3 + i].bytes);

    // Removing one picture frees a place: the count drops from three to two, and the next upload
    // is accepted again.
    money.removeAttachment(stored[0].id);
    EXPECT_EQ(money.attachments(id).size(), 2);
    EXPECT_EQ(auditRows().last().detail, u"Xóa ảnh chứng từ của phiếu #1"_s);
    EXPECT_NO_THROW(money.addAttachment(id, pngOfSize(2000)));
}

TEST_F(MoneyStoreTest, AttachmentBytesRefusesTextThatIsNotCleanBase64)
{
    // Qt's Base64 decoding skips invalid characters unless told otherwise and would return some
    // bytes here. The result must be empty instead, so a damaged picture is never shown as a valid
    // one.
    MoneyAttachment damaged {.id = 1, .entryId = 1, .dataBase64 = u"iVBOR!!w0KGgo="_s};
    EXPECT_EQ(MoneyRepository::attachmentBytes(damaged), std::nullopt);
    damaged.dataBase64 = u"<b>Ảnh</b>"_s;
    EXPECT_EQ(MoneyRepository::attachmentBytes(damaged), std::nullopt);
    // A good text in the same row decodes again, so it was the text alone that caused the refusals
    // above.
    damaged.dataBase64 = u"QUJD"_s;
    EXPECT_EQ(MoneyRepository::attachmentBytes(damaged), QByteArray("ABC"));
}

// ---- Opening balances and balances

TEST_F(MoneyStoreTest, OpeningBalancesAreCheckedStoredAndAudited)
{
    EXPECT_EQ(money.openingBalances(), OpeningBalances {});
    const QString invalid = u"Số dư đầu kỳ không hợp lệ."_s;
    const QDate today = clock.now().date();
    // Each of the three amounts is bad once while the others are fine, so leaving one of them
    // unchecked would show. The allowed range is 0 to 10^12, both ends included.
    EXPECT_EQ(refusalOf([&] { money.setOpeningBalances(-1, 0, 0, today); }), invalid);
    EXPECT_EQ(refusalOf([&] { money.setOpeningBalances(0, 1'000'000'000'001, 0, today); }),
        invalid);
    EXPECT_EQ(refusalOf([&] { money.setOpeningBalances(0, 0, -5, today); }), invalid);
    EXPECT_EQ(refusalOf([&] { money.setOpeningBalances(0, 0, 0, today.addDays(1)); }),
        u"Ngày bắt đầu sổ không được ở tương lai."_s);
    // No refused call has stored a start date, so the book still counts as not opened.
    EXPECT_EQ(settingValue(MoneyRepository::openDateKey()), std::nullopt);

    // The arguments are cash, bank and e-wallet, in that order; the audit detail below names them
    // in the same order.
    money.setOpeningBalances(1'500'000, 1'000'000'000'000, 0, QDate(2026, 12, 1));
    EXPECT_EQ(money.openingBalances(),
        (OpeningBalances {1'500'000, 1'000'000'000'000, 0, u"2026-12-01"_s}));
    EXPECT_EQ(settingValue(MoneyRepository::openCashKey()), u"1500000"_s);
    EXPECT_EQ(settingValue(MoneyRepository::openEwalletKey()), u"0"_s);
    EXPECT_EQ(auditRows().last().action, u"money_setting_changed"_s);
    EXPECT_EQ(auditRows().last().detail,
        u"Số dư đầu kỳ từ 2026-12-01: tiền mặt 1500000 đ, ngân hàng 1000000000000 đ, ví 0 đ"_s);

    // A damaged amount reads 0.
    db->appSettings().insertOnConflictUpdate(AppSettingsCompanion::insert(
        {.key = MoneyRepository::openBankKey(), .value = u"12a"_s}));
    // "12a" reads as 0 and not as 12: the whole text has to be a number.
    EXPECT_EQ(money.openingBalances().bank, 0);
}

TEST_F(MoneyStoreTest, BalancesNeedAStartDateAndAreZeroBeforeIt)
{
    // A paid order alone gives no balance: without a start date the result is empty, which is
    // different from zero.
    addPaidOrder(PaymentMethod::cash, 50'000, u"2026-12-14"_s);
    EXPECT_EQ(money.currentBalances(), std::nullopt);
    money.setOpeningBalances(100, 200, 300, QDate(2026, 12, 14));
    // Cash is 100 + 50,000 = 50,100, so an order dated on the start day itself counts.
    EXPECT_EQ(money.currentBalances(), (MoneyBalances {50'100, 200, 300}));
    clock.set(QDateTime(QDate(2026, 12, 13), QTime(12, 0)));
    // The clock now stands one day before the start, and even the opening amounts are left out.
    EXPECT_EQ(money.currentBalances(), (MoneyBalances {0, 0, 0}));
}

TEST_F(MoneyStoreTest, BalancesAddPaidOrdersBySourceAndLiveVouchersFromStartToToday)
{
    // The range is 10 to 14 December, from the start date to the clock's today.
    money.setOpeningBalances(1'000, 2'000, 3'000, QDate(2026, 12, 10));
    // Orders: counted by their method's source, only when paid and inside the range.
    addPaidOrder(PaymentMethod::cash, 10, u"2026-12-10"_s);
    addPaidOrder(PaymentMethod::transfer, 20, u"2026-12-12"_s);
    addPaidOrder(PaymentMethod::card, 40, u"2026-12-14"_s);
    addPaidOrder(PaymentMethod::ewallet, 80, u"2026-12-14"_s);
    // Orders paid by another method, or with none recorded, belong to no source and appear in no
    // balance. The order amounts double from row to row, so a wrong total points to the order that
    // was counted or left out.
    addPaidOrder(PaymentMethod::other, 160, u"2026-12-14"_s);
    addPaidOrder(std::nullopt, 320, u"2026-12-14"_s);
    addPaidOrder(PaymentMethod::cash, 640, u"2026-12-09"_s);
    addPaidOrder(PaymentMethod::cash, 1280, u"2026-12-15"_s);
    addPaidOrder(PaymentMethod::cash, 2560, u"2026-12-14"_s, OrderStatus::voided);
    addPaidOrder(PaymentMethod::cash, 5120, u"2026-12-14"_s, OrderStatus::open);
    // Vouchers: income adds, expense subtracts, voided ones count nothing.
    addEntry(MoneyKind::income, 5, MoneySource::cash, QDate(2026, 12, 10));
    addEntry(MoneyKind::expense, 7'000, MoneySource::bank, QDate(2026, 12, 13));
    addEntry(MoneyKind::income, 9, MoneySource::ewallet);
    // Dated one day before the start, so it must not lower the cash balance.
    addEntry(MoneyKind::expense, 500, MoneySource::cash, QDate(2026, 12, 9));
    const qint64 voided = addEntry(MoneyKind::expense, 100'000, MoneySource::ewallet);
    money.voidEntry(voided, u"Nhầm"_s);

    // Cash is 1,015, bank -4,940 and e-wallet 3,089. The bank figure shows that a balance may go
    // below zero and is not cut off there.
    EXPECT_EQ(money.currentBalances(),
        (MoneyBalances {1'000 + 10 + 5, 2'000 + 20 + 40 - 7'000, 3'000 + 80 + 9}));
    // The e-wallet income and the voided expense both carry today's date: the list shows both,
    // while the balance takes just the first.
    EXPECT_EQ(money.list(u"2026-12-14"_s, u"2026-12-14"_s).size(), 2);
}

TEST(MoneySourceOfTest, MapsEachPaymentMethod)
{
    EXPECT_EQ(moneySourceOf(PaymentMethod::cash), MoneySource::cash);
    EXPECT_EQ(moneySourceOf(PaymentMethod::transfer), MoneySource::bank);
    EXPECT_EQ(moneySourceOf(PaymentMethod::card), MoneySource::bank);
    EXPECT_EQ(moneySourceOf(PaymentMethod::ewallet), MoneySource::ewallet);
    // No source means that the amount is left out of the balances, not booked under a default
    // source.
    EXPECT_EQ(moneySourceOf(PaymentMethod::other), std::nullopt);
    EXPECT_EQ(moneySourceOf(std::nullopt), std::nullopt);
}

// What the book leaves in the file, read back with the outside tools.
TEST_F(MoneyStoreTest, TheFileHoldsTheSettingsAndPicturesAsOutsideToolsReadThem)
{
    const QString sqlite = QStandardPaths::findExecutable(u"sqlite3"_s);
    const QString base64 = QStandardPaths::findExecutable(u"base64"_s);
    // The skip leaves the test at once, so a machine without these programs reports it as skipped
    // and not as failed.
    if (sqlite.isEmpty() || base64.isEmpty())
        GTEST_SKIP() << "sqlite3 or base64 is missing; scripts/setup installs them";
    money.setOpeningBalances(1'500'000, 0, 25'000, QDate(2026, 12, 1));
    money.categories();
    const QByteArray picture = pngOfSize(1001);
    money.addAttachment(addEntry(MoneyKind::expense, 1000), picture);

    // Starts a program, hands it the input and returns its standard output. The checks inside are
    // EXPECT and not ASSERT because ASSERT returns without a value, which a lambda with a result
    // does not allow.
    const auto run = [](const QString &program, const QStringList &args, const QByteArray &in = {}) {
        QProcess process;
        process.start(program, args);
        process.write(in);
        // Signals the end of the input; without it, base64 would go on waiting for more until the
        // timeout.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput();
    };
    // The pattern takes in every key with this prefix, so an additional setting of that kind makes
    // the comparison fail. The amounts are stored as plain digits and the date as ISO text.
    EXPECT_EQ(QString::fromUtf8(run(sqlite,
                  {db.path(),
                      u"SELECT key || '=' || value FROM app_settings WHERE key LIKE 'money_%' "
                      "ORDER BY key"_s})),
        u"money_categories_seeded=1\nmoney_open_bank=0\nmoney_open_cash=1500000\n"
        "money_open_date=2026-12-01\nmoney_open_ewallet=25000\n"_s);
    const QByteArray text
        = run(sqlite, {db.path(), u"SELECT data_base64 FROM money_attachments"_s});
    // Only one picture is stored, so the query prints a single Base64 text and a line end, which
    // base64 ignores when decoding.
    EXPECT_EQ(run(base64, {u"-d"_s}, text), picture);
}
