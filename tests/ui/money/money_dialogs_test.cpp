/*
 * Tests the dialog that creates a voucher and the one that shows a stored voucher, including their
 * evidence pictures. The creation dialog is checked through its draft, pictures and error text
 * without storing a voucher, while the detail tests first store an entry and then compare the page
 * with it. Loading, picking and saving are asynchronous, so steps wait for a visible result before
 * going on. File choices and prompt answers are set up before the click that needs them. Some
 * tests write rows straight into the table to get contents the page must survive.
 */
#include "money/money_ui_fixture.h"

#include "domain/money.h"
#include "features/money/evidence_widgets.h"
#include "features/money/money_entry_detail.h"
#include "features/money/money_entry_dialog.h"
#include "features/settings/limited_text_field.h"
#include "support/crafted_pictures.h"
#include "support/held_lanes.h"
#include "ui/money_field.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

class MoneyDialogsTest : public MoneyUiFixture
{
protected:
    QList<MoneyCategory> categories(MoneyKind kind)
    {
        auto store = moneyStore();
        return onWorker([store, kind] { return store->categories(kind); });
    }
    // Opens the detail of a stored voucher and returns once it has loaded. The category name
    // passed in differs from the stored one, so a test that finds "Nguyên liệu" in the row knows
    // the page replaced it while loading.
    std::unique_ptr<MoneyEntryDetail> detail(qint64 id)
    {
        auto page = std::make_unique<MoneyEntryDetail>(
            nullptr, services().jobs(), moneyStore(), services().clock(), entry(id),
            QStringLiteral("Tên cũ"));
        page->show();
        EXPECT_TRUE(waitFor([&] { return page->isLoaded(); }));
        return page;
    }
    // Waits until the detail shows the stored voucher after a change.
    static void reloaded(const std::function<bool()> &condition)
    {
        ASSERT_TRUE(waitFor(condition));
        // Lets events still queued after the change run before the test looks up widgets again.
        QCoreApplication::processEvents();
    }
};

TEST_F(MoneyDialogsTest, TheCreationDialogReadsTheAmountAndNeedsACategory)
{
    // The dialog is never run with exec(); clicking save sets result() directly, which is enough
    // to tell accepted from refused.
    MoneyEntryDialog dialog(
        nullptr, services().jobs(), MoneyKind::income, categories(MoneyKind::income), today());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Lập phiếu thu"));
    EXPECT_EQ(dialog.dateButton()->text(), QStringLiteral("Ngày: ") + today().toString(u"dd/MM/yyyy"));
    EXPECT_TRUE(dialog.sourceChip(MoneySource::cash)->isChecked());
    struct Case
    {
        QString typed;
        QString error;
        qint64 amount;
    };
    // The accepted amount comes last, because draft() is read after the loop and an accepted
    // result would carry over into a later refused case.
    const Case cases[] = {
        {{}, QStringLiteral("Hãy nhập số tiền lớn hơn 0."), 0},
        {QStringLiteral("0"), QStringLiteral("Hãy nhập số tiền lớn hơn 0."), 0},
        {QStringLiteral("1.500.000"), {}, 1'500'000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        dialog.amountField()->lineEdit()->setText(c.typed);
        dialog.saveButton()->click();
        EXPECT_EQ(dialog.errorText(), c.error);
        // Accepted exactly when there is no error text, so a refused amount must leave the dialog
        // unfinished.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.error.isEmpty());
    }
    EXPECT_EQ(dialog.draft().amountVnd, 1'500'000);
    // No category was chosen, so the draft takes the first one offered.
    EXPECT_EQ(dialog.draft().categoryId, categories(MoneyKind::income).first().id);

    // All categories of the kind hidden: an empty drop-down and the way to add one.
    MoneyEntryDialog empty(nullptr, services().jobs(), MoneyKind::expense, {}, today());
    // A valid amount, so that the missing category is the only reason left to refuse.
    empty.amountField()->setText(QStringLiteral("5000"));
    empty.saveButton()->click();
    EXPECT_EQ(empty.categoryChoice()->count(), 0);
    EXPECT_EQ(empty.errorText(),
        QStringLiteral("Chưa có danh mục. Hãy thêm ở Cài đặt → Danh mục thu chi."));
    EXPECT_NE(empty.result(), QDialog::Accepted);
}

TEST_F(MoneyDialogsTest, AtMostThreePicturesAndTheFourthOpensNoFileDialog)
{
    MoneyEntryDialog dialog(
        nullptr, services().jobs(), MoneyKind::expense, categories(MoneyKind::expense), today());
    dialog.show();
    // The longest side shrinks from 2000 to 1280, a factor of 0.64, so the height of 1000 becomes
    // the 640 expected below.
    pickFilesGiving(png(2000, 1000));
    dialog.addImageButton()->click();
    ASSERT_TRUE(waitFor([&] { return dialog.newImages().size() == 1; }));
    EXPECT_EQ(lastTypeLabel, QStringLiteral("Ảnh chứng từ (PNG, JPG)"));
    EXPECT_EQ(lastExtensions,
        (QStringList {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")}));
    // The picked picture is stored as prepared: reduced to a longest side of 1280.
    EXPECT_EQ(QImage::fromData(dialog.newImages().first(), "PNG").size(), QSize(1280, 640));

    // Adds pictures directly, without the file dialog. With the picked one they make three, the
    // limit.
    dialog.addImage(png(10, 10));
    dialog.addImage(png(12, 12));
    ASSERT_EQ(dialog.thumbnails().size(), 3);
    // Counting the file dialogs shows that the fourth attempt is refused before a person is asked
    // to choose a file.
    const int picksBefore = filePicks;
    dialog.addImageButton()->click();
    EXPECT_EQ(filePicks, picksBefore);
    EXPECT_EQ(dialog.errorText(), QStringLiteral("Mỗi phiếu tối đa 3 ảnh."));

    // Removing one picture frees its place, so the same button opens the file dialog again.
    dialog.thumbnails().at(0)->removeButton()->click();
    EXPECT_EQ(dialog.newImages().size(), 2);
    dialog.addImageButton()->click();
    EXPECT_EQ(filePicks, picksBefore + 1);
    ASSERT_TRUE(waitFor([&] { return dialog.newImages().size() == 3; }));

    // A refused file adds nothing and says why.
    dialog.removeImage(0);
    // With two pictures left the limit does not apply, so the click reaches the file and its
    // contents are what gets refused.
    pickFilesGiving(QByteArray("not a picture"));
    dialog.addImageButton()->click();
    ASSERT_TRUE(waitFor([&] { return !noticeOf(dialog).isEmpty(); }));
    EXPECT_EQ(noticeOf(dialog), QStringLiteral("Không đọc được ảnh. Hãy chọn tệp PNG hoặc JPG."));
    EXPECT_EQ(dialog.newImages().size(), 2);
}

TEST_F(MoneyDialogsTest, ATodaysVoucherCanBeEditedAndVoidedAndThenOnlyClosed)
{
    // The note contains tags, to be checked below in every label that shows them.
    const qint64 id = addEntry(MoneyKind::expense, 250'000, MoneySource::bank,
        QStringLiteral("<b>Hóa đơn</b>"), QStringLiteral("Điện lực"));
    auto page = detail(id);
    EXPECT_EQ(page->windowTitle(), QStringLiteral("Phiếu chi #") + QString::number(id));
    // An expense is shown with a minus sign in front of the stored positive amount.
    EXPECT_EQ(page->rowValue(QStringLiteral("Số tiền")), QStringLiteral("-") + money(250'000));
    EXPECT_EQ(page->rowValue(QStringLiteral("Danh mục")), QStringLiteral("Nguyên liệu"));
    EXPECT_EQ(page->rowValue(QStringLiteral("Nguồn tiền")), QStringLiteral("Ngân hàng"));
    EXPECT_EQ(page->rowValue(QStringLiteral("Đối tượng")), QStringLiteral("Điện lực"));
    // Typed text is shown as typed, never as markup.
    EXPECT_EQ(page->rowValue(QStringLiteral("Ghi chú")), QStringLiteral("<b>Hóa đơn</b>"));
    int marked = 0;
    for (QLabel *label : page->findChildren<QLabel *>()) {
        if (!label->text().contains(u'<'))
            continue;
        ++marked;
        // A QLabel left on its default format would detect the tags and render bold text.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
    // Exactly one label holds the note. This also keeps the loop from passing because it found
    // nothing to check.
    EXPECT_EQ(marked, 1);
    EXPECT_TRUE(page->rowValue(QStringLiteral("Người lập")).startsWith(me.displayName));
    EXPECT_TRUE(page->editNoteButton()->isVisible());
    EXPECT_TRUE(page->voidButton()->isVisible());
    // Fatal, because the button is used below and the pointer is null when pictures can't be
    // added.
    ASSERT_NE(page->addImageButton(), nullptr);

    // A picture, added through the file dialog, then removed without asking.
    pickFilesGiving(png(50, 40));
    page->addImageButton()->click();
    reloaded([&] { return page->attachments().size() == 1; });
    ASSERT_EQ(page->thumbnails().size(), 1);
    EXPECT_FALSE(page->thumbnails().first()->showsPlaceholder());
    // No prompt answer is registered here: the removal goes ahead without a question.
    page->thumbnails().first()->removeButton()->click();
    reloaded([&] { return page->attachments().isEmpty(); });

    // A note of only spaces stores none: the row goes.
    whenModalOpens([](QDialog *prompt) {
        prompt->findChild<QLineEdit *>()->setText(QStringLiteral("   "));
        findButton(prompt, QStringLiteral("Lưu"))->click();
    });
    page->editNoteButton()->click();
    // The note is optional, and three spaces must end up as no value rather than as an empty text.
    reloaded([&] { return !page->entry().note; });
    // An empty string is what rowValue gives for a row that isn't there.
    EXPECT_EQ(page->rowValue(QStringLiteral("Ghi chú")), QString());

    whenModalOpens([](QDialog *prompt) {
        // "Hủy phiếu " is ten characters long, so the comparison stops before the part of the
        // title that follows it.
        EXPECT_EQ(prompt->windowTitle().left(10), QStringLiteral("Hủy phiếu "));
        prompt->findChild<QLineEdit *>()->setText(QStringLiteral("Nhập trùng"));
        findButton(prompt, QStringLiteral("Lưu"))->click();
    });
    page->voidButton()->click();
    // The voucher stays and gets a time of voiding, which the page then shows along with the
    // reason.
    reloaded([&] { return page->entry().voidedAt.has_value(); });
    EXPECT_TRUE(page->rowValue(QStringLiteral("ĐÃ HỦY")).startsWith(me.displayName));
    EXPECT_EQ(page->rowValue(QStringLiteral("Lý do hủy")), QStringLiteral("Nhập trùng"));
    EXPECT_FALSE(page->editNoteButton()->isVisible());
    EXPECT_FALSE(page->voidButton()->isVisible());
    EXPECT_TRUE(page->closeButton()->isVisible());
    // The picture button is gone altogether, while the note and void buttons still exist and are
    // only hidden. Code using it has to test for null.
    EXPECT_EQ(page->addImageButton(), nullptr);
}

TEST_F(MoneyDialogsTest, AVoucherEnteredYesterdayCanOnlyBeVoided)
{
    const qint64 id = addEntry(MoneyKind::income, 90'000);
    const QByteArray picture = png(20, 20);
    auto store = moneyStore();
    onWorker([store, id, picture] { store->addAttachment(id, picture); });
    // The calendar day decides, not the age: at 9:00 today this voucher is only 12 hours old and
    // yet no longer editable. The time is changed before the detail opens, so the page loads the
    // older date.
    setCreatedAt(id, QDateTime(today().addDays(-1), QTime(21, 0)));
    auto page = detail(id);
    EXPECT_FALSE(page->isEditable());
    EXPECT_FALSE(page->editNoteButton()->isVisible());
    EXPECT_TRUE(page->voidButton()->isVisible());
    EXPECT_EQ(page->addImageButton(), nullptr);
    ASSERT_EQ(page->thumbnails().size(), 1);
    // The picture is still shown, but without a button to remove it.
    EXPECT_EQ(page->thumbnails().first()->removeButton(), nullptr);
}

TEST_F(MoneyDialogsTest, StoredPicturesAreDecodedInTheBackgroundAndOnlyAsPng)
{
    const qint64 id = addEntry(MoneyKind::income, 1'000);
    auto store = moneyStore();
    const QByteArray picture = png(20, 20);
    onWorker([store, id, picture] { store->addAttachment(id, picture); });
    // What a restore or a LAN client can store: a few bytes declaring 65,500 × 65,500.
    const std::shared_ptr<AppDatabase> db = services().database();
    const QString hostile = QString::fromLatin1(declaredJpeg(65'500, 65'500).toBase64());
    // Inserted straight into the table, so the bytes reach the page without passing through
    // addAttachment.
    onWorker([db, id, hostile] {
        db->customInsert(QStringLiteral("INSERT INTO money_attachments (entry_id, data_base64, "
                                        "created_at) VALUES (?1, ?2, 0)"),
            {id, hostile}, {QStringLiteral("money_attachments")});
    });

    // Holds background tasks until runWaiting(), which lets the test look at the page between
    // reading the rows and decoding. Declared before `jobs` and `page`, it outlives both.
    HeldLane background;
    // Database tasks run on the real worker; only the background lane is held.
    const Jobs jobs([db](std::function<void()> task) { db->post(std::move(task)); },
        background.runner());
    MoneyEntryDetail page(nullptr, jobs, store, services().clock(), entry(id), QStringLiteral("—"));
    page.show();
    // The rows came from the database worker; the pictures wait for the background lane.
    ASSERT_TRUE(waitFor([&] { return background.waiting() == 1; }));
    // Having the rows is not enough: the page counts as loaded only when the pictures are decoded
    // too.
    EXPECT_FALSE(page.isLoaded());
    background.runWaiting();
    ASSERT_TRUE(waitFor([&] { return page.isLoaded(); }));
    ASSERT_EQ(page.thumbnails().size(), 2);
    // Kept in a variable so that both iterators below belong to the same list.
    const auto thumbnails = page.thumbnails();
    // One of two: the small PNG is shown, and the picture declaring the huge size becomes a
    // placeholder.
    EXPECT_EQ(std::count_if(thumbnails.cbegin(), thumbnails.cend(),
                  [](const EvidenceThumbnail *t) { return t->showsPlaceholder(); }),
        1);
}

TEST_F(MoneyDialogsTest, ADamagedStoredPictureShowsAPlaceholderAndAMissingVoucherAnError)
{
    const qint64 id = addEntry(MoneyKind::income, 1'000);
    AppDatabase &db = *services().database();
    onWorker([&db, id] {
        // "!" is not in the base64 alphabet, so the stored text is damaged before any picture
        // format comes into it.
        db.customInsert(QStringLiteral("INSERT INTO money_attachments (entry_id, data_base64, "
                                       "created_at) VALUES (?1, ?2, 0)"),
            {id, QStringLiteral("iVBORw0KGgo!!!")}, {QStringLiteral("money_attachments")});
    });
    auto page = detail(id);
    // detail() has already waited for loading to finish, so one damaged picture does not stop the
    // rest of the page.
    ASSERT_EQ(page->thumbnails().size(), 1);
    EXPECT_TRUE(page->thumbnails().first()->showsPlaceholder());
    EXPECT_TRUE(storedEvidenceImage(QStringLiteral("iVBORw0KGgo!!!")).isNull());

    // A voucher that vanished (a restore on another machine): an error, and the program goes on.
    MoneyEntry gone = entry(id);
    // A copy of a real entry with only the id changed, so the failed lookup is the one thing that
    // differs.
    gone.id = 999;
    MoneyEntryDetail missing(
        nullptr, services().jobs(), moneyStore(), services().clock(), gone, QStringLiteral("—"));
    missing.show();
    // Waits for the notice, because this page never reports itself as loaded.
    ASSERT_TRUE(waitFor([&] { return !noticeOf(missing).isEmpty(); }));
    // Only the prefix is compared; the error's own wording may vary.
    EXPECT_TRUE(noticeOf(missing).startsWith(QStringLiteral("Lỗi: ")));
    EXPECT_FALSE(missing.isLoaded());
}

} // namespace
