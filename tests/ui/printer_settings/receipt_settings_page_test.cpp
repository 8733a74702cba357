/*
 * Exercises the receipt settings page: its limited text fields, the QR picture, the save and the
 * preview image. Tests sign in, store values if needed, open the page, edit it and then compare
 * the fields, the notice, the store and the preview. An edited picture stays on the page until it
 * is saved, and the preview is rebuilt from what is stored, so the two can differ for a while.
 * Picking, saving and rendering end later than the click that starts them, which is why the
 * helpers wait for each.
 */
#include "data/repositories/settings_repository.h"
#include "features/printer_settings/receipt_preview.h"
#include "features/printer_settings/receipt_settings_page.h"
#include "features/settings/limited_text_field.h"
#include "printer_settings/printer_screens_fixture.h"
#include "support/wait_for.h"
#include "ui/async_body.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using Field = ReceiptSettingsPage::Field;

// Closes a page once its background work (picture, preview) has ended: a render still running
// when the test application ends would outlive the fonts it draws with.
struct CloseWhenSettled
{
    // The result of the wait is not used: the page is deleted even if the work does not end in
    // time, so a stuck render cannot also leak the page.
    void operator()(ReceiptSettingsPage *page) const
    {
        waitFor([page] {
            return !page->isPicking()
                && page->preview()->state() != ReceiptPreview::State::building;
        });
        delete page;
    }
};
using PagePtr = std::unique_ptr<ReceiptSettingsPage, CloseWhenSettled>;

// Pages are held by PagePtr so that an early return from a failed ASSERT still waits for the
// background work before deleting the page.
class ReceiptSettingsPageTest : public PrinterScreensFixture
{
protected:
    PagePtr open()
    {
        // make_unique cannot create a pointer with a custom deleter, hence the plain new.
        PagePtr page(new ReceiptSettingsPage(services(), router, parts()));
        show(*page);
        // Fields and preview are filled separately, so both are awaited. The preview may have
        // failed or be empty at this point; only building is excluded.
        EXPECT_TRUE(waitFor([&] {
            return page->isLoaded() && page->preview()->state() != ReceiptPreview::State::building;
        }));
        return page;
    }

    // Waits for the save alone. A caller that looks at the new preview must also wait for
    // previewSettled().
    static void pressSave(ReceiptSettingsPage &page)
    {
        page.saveButton()->click();
        ASSERT_TRUE(waitFor([&] { return !page.isSaving(); }));
    }

    // Set pickedPath first, since it is the answer the file picker gives. The wait covers reading
    // and converting the picture.
    static void pick(ReceiptSettingsPage &page)
    {
        page.pickQrButton()->click();
        ASSERT_TRUE(waitFor([&] { return !page.isPicking(); }));
    }

    static bool previewSettled(const ReceiptSettingsPage &page)
    {
        return page.preview()->state() != ReceiptPreview::State::building;
    }
};

TEST_F(ReceiptSettingsPageTest, FillsTheFieldsAndStopsEachAtItsLimit)
{
    signInAs(StaffRole::owner);
    // The caption is stored empty, yet the field is expected to show the default caption. The
    // other texts come back as stored.
    storeExtras({.wifiName = QStringLiteral("Quán Gió"), .wifiPassword = QStringLiteral("12345678"),
        .thanksLine = QStringLiteral("Hẹn gặp lại"), .qrCaption = QString(),
        .qrPng = std::nullopt, .notice = QStringLiteral("Phiếu tạm")});
    auto page = open();
    EXPECT_EQ(page->field(Field::wifiName)->text(), QStringLiteral("Quán Gió"));
    EXPECT_EQ(page->field(Field::wifiPassword)->text(), QStringLiteral("12345678"));
    EXPECT_EQ(page->field(Field::thanks)->text(), QStringLiteral("Hẹn gặp lại"));
    EXPECT_EQ(page->field(Field::qrCaption)->text(), ReceiptExtras::defaultQrCaption());
    EXPECT_EQ(page->field(Field::notice)->text(), QStringLiteral("Phiếu tạm"));

    const std::pair<Field, int> limits[] = {{Field::wifiName, 40}, {Field::wifiPassword, 64},
        {Field::thanks, 80}, {Field::qrCaption, 60}, {Field::notice, 80}};
    for (const auto &[field, limit] : limits) {
        SCOPED_TRACE(limit);
        LimitedTextField *box = page->field(field);
        box->edit()->clear();
        // Types three characters more than fit, so 43 keys into the Wi-Fi name must leave 40. Real
        // key events are used because the limit is meant for typing.
        QTest::keyClicks(box->edit(), QString(limit + 3, u'x'));
        EXPECT_EQ(box->text().size(), limit);
    }
}

TEST_F(ReceiptSettingsPageTest, APickedPictureIsShownButStoredOnlyOnSave)
{
    signInAs(StaffRole::owner);
    auto page = open();
    EXPECT_EQ(page->pickQrButton()->text(), QStringLiteral("Chọn ảnh QR"));
    EXPECT_FALSE(page->clearQrButton()->isVisible());
    EXPECT_EQ(page->qrBox()->text(), QStringLiteral("Chưa có"));
    const QImage before = page->preview()->image();
    ASSERT_FALSE(before.isNull());

    pickedPath = pictureFile(QStringLiteral("qr.png"), {1200, 800});
    pick(*page);
    EXPECT_EQ(askedTypeLabel, QStringLiteral("Ảnh QR (PNG, JPG)"));
    EXPECT_EQ(askedExtensions,
        (QStringList {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")}));
    ASSERT_TRUE(page->editedQr().has_value());
    // The picture of 1200 × 800 is halved on both sides to 600 × 400, which keeps its proportions.
    EXPECT_EQ(QImage::fromData(*page->editedQr()).size(), QSize(600, 400)); // normalised
    EXPECT_EQ(page->pickQrButton()->text(), QStringLiteral("Đổi ảnh QR"));
    EXPECT_TRUE(page->clearQrButton()->isVisible());
    EXPECT_FALSE(page->qrBox()->pixmap().isNull());
    EXPECT_FALSE(storedExtras().hasQr());
    // The unsaved picture must not show in the preview, which still equals the image taken before
    // picking.
    EXPECT_EQ(page->preview()->image(), before);

    pressSave(*page);
    EXPECT_EQ(noticeOf(*page), QStringLiteral("Đã lưu mẫu phiếu."));
    EXPECT_EQ(receiptSavedCalls, 1);
    EXPECT_EQ(storedExtras().qrPng, page->editedQr());
    ASSERT_TRUE(waitFor([&] { return previewSettled(*page); }));
    const QImage withQr = page->preview()->image();
    // The QR picture adds rows to the receipt. Height is a simple sign of its presence that does
    // not depend on exact pixels.
    EXPECT_GT(withQr.height(), before.height());

    // "Xóa ảnh QR" then "Lưu" removes it from what is stored and from the preview.
    page->clearQrButton()->click();
    EXPECT_EQ(page->pickQrButton()->text(), QStringLiteral("Chọn ảnh QR"));
    EXPECT_FALSE(page->clearQrButton()->isVisible());
    EXPECT_EQ(page->qrBox()->text(), QStringLiteral("Chưa có"));
    pressSave(*page);
    EXPECT_FALSE(storedExtras().hasQr());
    ASSERT_TRUE(waitFor([&] { return previewSettled(*page); }));
    EXPECT_EQ(page->preview()->image().height(), before.height());
}

// make receives the test's folder and returns the path to pick, so each file is created only while
// its own test runs.
struct BadPicture
{
    const char *name;
    std::function<QString(const QString &folder)> make;
    QString message;
};

void PrintTo(const BadPicture &c, std::ostream *out)
{
    *out << c.name;
}

class ReceiptBadPicture : public ReceiptSettingsPageTest,
                          public testing::WithParamInterface<BadPicture>
{
};

TEST_P(ReceiptBadPicture, IsRefusedAndTheEditedPictureStays)
{
    signInAs(StaffRole::owner);
    auto page = open();
    pickedPath = pictureFile(QStringLiteral("good.png"));
    pick(*page);
    // A good picture is picked first so that the test can tell "kept" from "never had one".
    const std::optional<QByteArray> good = page->editedQr();
    ASSERT_TRUE(good.has_value());

    pickedPath = GetParam().make(files.path());
    pick(*page);
    EXPECT_EQ(noticeOf(*page), GetParam().message);
    EXPECT_EQ(page->editedQr(), good);
    EXPECT_EQ(page->pickQrButton()->text(), QStringLiteral("Đổi ảnh QR"));
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// A file just above the limit, made sparse so that the test writes almost nothing.
QString oversized(const QString &folder)
{
    const QString path = folder + QStringLiteral("/big.png");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // That is 3,145,729 bytes, one more than 3 × 1,048,576. The size is tested first, so the file
    // needs no picture data.
    file.resize(3 * 1024 * 1024 + 1);
    return path;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReceiptBadPicture,
    testing::Values(
        BadPicture {"overThreeMegabytes", oversized, QStringLiteral("Ảnh quá lớn (tối đa 3 MB).")},
        BadPicture {"textNamedPng",
            [](const QString &folder) {
                // The name ends in .png but the content is text, so the refusal has to come from
                // decoding and not from the extension.
                return writeFile(folder + QStringLiteral("/note.png"), "chỉ là chữ");
            },
            QStringLiteral("Không đọc được ảnh. Hãy chọn tệp PNG hoặc JPG.")},
        BadPicture {"empty",
            [](const QString &folder) {
                return writeFile(folder + QStringLiteral("/empty.jpg"), QByteArray());
            },
            QStringLiteral("Tệp ảnh rỗng.")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ReceiptSettingsPageTest, ACancelledPickChangesNothing)
{
    signInAs(StaffRole::owner);
    auto page = open();
    // An empty pickedPath stands for closing the file dialog without a choice.
    pickedPath.reset();
    // Clicked without pick(), because a cancelled choice must not start any background work to
    // wait for.
    page->pickQrButton()->click();
    EXPECT_FALSE(page->isPicking());
    EXPECT_FALSE(page->editedQr().has_value());
    EXPECT_EQ(noticeOf(*page), QString());
}

TEST_F(ReceiptSettingsPageTest, SavingEmptyFieldsStoresTheDefaultsAndKeepsTheFieldsAsTyped)
{
    signInAs(StaffRole::manager);
    storeExtras({.wifiName = QStringLiteral("Gió"), .wifiPassword = QString(), .thanksLine = QStringLiteral("Cảm ơn"),
        .qrCaption = QStringLiteral("Quét"), .qrPng = std::nullopt,
        .notice = ReceiptExtras::defaultNotice()});
    // Compared as a difference, since signing in and preparing the store may already have written
    // audit rows.
    const qint64 auditsBefore = auditCount(QStringLiteral("security_setting_changed"));
    auto page = open();
    for (int i = 0; i < ReceiptSettingsPage::fieldCount; ++i)
        page->field(Field(i))->edit()->clear();
    // Enter in a field saves, as "Lưu" does.
    QTest::keyClick(page->field(Field::notice)->edit(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return receiptSavedCalls == 1; }));
    EXPECT_EQ(noticeOf(*page), QStringLiteral("Đã lưu mẫu phiếu."));

    const ReceiptExtras stored = storedExtras();
    EXPECT_EQ(stored.wifiName, QString());
    // Only the thanks line and the caption fall back to defaults. The Wi-Fi name and the notice
    // may be empty and are stored that way.
    EXPECT_EQ(stored.thanksLine, ReceiptExtras::defaultThanksLine());
    EXPECT_EQ(stored.qrCaption, ReceiptExtras::defaultQrCaption());
    EXPECT_EQ(stored.notice, QString());
    EXPECT_EQ(page->field(Field::thanks)->text(), QString());
    EXPECT_EQ(page->field(Field::qrCaption)->text(), QString());
    // Several values changed in this save, but they are expected to give a single audit row.
    EXPECT_EQ(auditCount(QStringLiteral("security_setting_changed")), auditsBefore + 1);

    // Saved again unchanged: no further audit row.
    pressSave(*page);
    EXPECT_EQ(receiptSavedCalls, 2);
    EXPECT_EQ(auditCount(QStringLiteral("security_setting_changed")), auditsBefore + 1);
}

TEST_F(ReceiptSettingsPageTest, RefusalsShowAndTheEditsStay)
{
    signInAs(StaffRole::owner);
    auto page = open();
    // The three blanks show whether a refused save tidies the field: the text must stay exactly as
    // typed.
    page->field(Field::wifiName)->setText(QStringLiteral("Quán   Gió"));
    signInAs(StaffRole::cashier);
    pressSave(*page);
    EXPECT_EQ(noticeOf(*page), QStringLiteral("Bạn không có quyền thực hiện thao tác này."));
    EXPECT_EQ(page->field(Field::wifiName)->text(), QStringLiteral("Quán   Gió"));
    EXPECT_EQ(receiptSavedCalls, 0);
    EXPECT_EQ(storedExtras().wifiName, QString());
}

// The preview is as wide as the cashier printer's paper: 384 dots on 58 mm, 576 on 80 mm.
TEST_F(ReceiptSettingsPageTest, ThePreviewFollowsTheCashierPaper)
{
    signInAs(StaffRole::owner);
    auto page = open();
    ASSERT_EQ(page->preview()->state(), ReceiptPreview::State::image);
    EXPECT_EQ(page->preview()->image().width(), 384);

    storePrinter(PrinterRole::cashier, {.mode = PrintMode::lan,
                                           .host = QStringLiteral("10.0.0.5"), .paperMm = 80});
    page->reloadPreview();
    // Checked right after the call: the state must change at once, or the wait below would accept
    // the old image.
    EXPECT_EQ(page->preview()->state(), ReceiptPreview::State::building);
    ASSERT_TRUE(waitFor([&] { return previewSettled(*page); }));
    EXPECT_EQ(page->preview()->image().width(), 576);
    // Dots only: every pixel pure black or pure white.
    const QImage image = page->preview()->image().convertToFormat(QImage::Format_RGB32);
    // Every seventh row is read over its full width, which keeps the check quick.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_TRUE(image.pixel(x, y) == qRgb(0, 0, 0) || image.pixel(x, y) == qRgb(255, 255, 255));
}

TEST_F(ReceiptSettingsPageTest, AFailedReadKeepsSpinningAndAFailedPreviewSaysSo)
{
    signInAs(StaffRole::owner);
    execute(QStringLiteral("DROP TABLE app_settings"));
    // This page is a local object without the waiting deleter, so the test itself must see the
    // preview settle before the page goes away. open() would wait in vain for loaded fields.
    ReceiptSettingsPage page(services(), router, parts());
    show(page);
    ASSERT_TRUE(waitFor([&] { return previewSettled(page); }));
    EXPECT_EQ(page.preview()->state(), ReceiptPreview::State::failed);
    EXPECT_EQ(page.preview()->message(), QStringLiteral("Không dựng được bản xem trước."));
    onWorker([] { });
    QCoreApplication::processEvents();
    EXPECT_FALSE(page.isLoaded());
    EXPECT_EQ(page.body()->state(), AsyncBody::State::loading);
}

// Needs neither the page nor the store, so it runs without the fixture. Empty bytes count as no
// picture, which is a different state from a failed render.
TEST(ReceiptPreviewState, NoPictureSaysThereIsNoPreview)
{
    ReceiptPreview preview;
    preview.showPng(QByteArray());
    EXPECT_EQ(preview.state(), ReceiptPreview::State::empty);
    EXPECT_EQ(preview.message(), QStringLiteral("Chưa có bản xem trước."));
}

} // namespace
