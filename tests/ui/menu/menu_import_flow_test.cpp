#include "features/menu/menu_dialogs.h"
#include "features/menu/menu_import.h"
#include "features/menu/menu_page.h"
#include "features/settings/limited_text_field.h"
#include "keyboard_support.h"
#include "menu/menu_ui_fixture.h"
#include "support/workbook_files.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QVariantList header = {u"Nhóm"_s, u"Tên món"_s, u"Size"_s, u"Giá"_s};

class MenuImportFlowTest : public MenuUiFixture
{
protected:
    void SetUp() override
    {
        MenuUiFixture::SetUp();
        saved_ = menuFilePicker();
    }
    void TearDown() override
    {
        setMenuFilePicker(saved_);
        MenuUiFixture::TearDown();
    }
    // The next pick gives `bytes` (none: cancelled) and counts itself.
    void pickGives(std::optional<QByteArray> bytes)
    {
        setMenuFilePicker([this, bytes](QWidget *) -> std::optional<QString> {
            ++picks;
            if (!bytes)
                return std::nullopt;
            return fileHolding(*bytes);
        });
    }
    int productCount()
    {
        AppDatabase &db = *services().database();
        return onWorker([&db] { return int(db.products().select().get().size()); });
    }
    // The price of each product stored, by name.
    QHash<QString, qint64> storedPrices()
    {
        AppDatabase &db = *services().database();
        return onWorker([&db] {
            QHash<QString, qint64> byName;
            for (const Product &p : db.products().select().get())
                byName.insert(p.name, p.priceVnd);
            return byName;
        });
    }
    // The lines of one of the preview's lists, as shown.
    static QStringList linesOf(const QListWidget *list)
    {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
    // The warnings the preview lists, a line each as shown.
    static QStringList warningsOf(PreviewDialog *preview) { return linesOf(preview->warningsList()); }
    // Lets queued work run for a while, for checking that nothing happens.
    static void settle() { waitFor([] { return false; }, 300); }

    int picks = 0;
    MenuFilePicker saved_;
};

} // namespace

TEST_F(MenuImportFlowTest, PickReadPreviewApplyAndReport)
{
    SheetRows rows = {header};
    rows.append({u"Cà phê"_s, u"Bạc xỉu"_s, u"M"_s, 29000});
    rows.append({u"Cà phê"_s, u"Bạc xỉu"_s, u"S"_s, 25000});
    rows.append({u"Cà phê"_s, u"Nâu"_s, QVariant(), 22000});
    for (int i = 0; i < 9; ++i)
        rows.append({u"Cà phê"_s, QVariant(), QVariant(), 1000});
    pickGives(writeWorkbook({{u"Menu"_s, rows}}));

    MenuPage page(services(), router);
    show(page);
    bool hideOffered = false;
    whenModalOpens([&](QDialog *dialog) {
        auto *preview = qobject_cast<PreviewDialog *>(dialog);
        seen = preview->texts();
        hideOffered = !preview->hideBox()->isChecked();
        preview->hideBox()->click();
        findButton(preview, u"Nạp"_s)->click();
    });
    page.importButton()->click();
    ASSERT_TRUE(waitFor([&] { return noticeOf(page).startsWith(u"Đã nạp"_s); }));
    EXPECT_EQ(noticeOf(page), u"Đã nạp 2 món, 1 nhóm mới, 2 tùy chọn."_s);
    EXPECT_TRUE(hideOffered);
    EXPECT_EQ(seen.value(0), u"1 nhóm, 2 món, 3 dòng giá."_s);
    EXPECT_EQ(seen.value(1), u"• Cà phê: 2 món"_s);
    EXPECT_EQ(seen.value(2), u"Giá đọc từ cột \"Giá\""_s);
    EXPECT_EQ(seen.value(3), u"• Bạc xỉu: M 29.000\u00A0₫, S 25.000\u00A0₫"_s);
    EXPECT_EQ(seen.value(4), u"• Nâu: 22.000\u00A0₫"_s);
    EXPECT_EQ(seen.value(5), u"Món có nhiều kích cỡ sẽ có giá gốc là giá thấp nhất; mỗi kích cỡ là một "
                             u"tùy chọn (chênh lệch giá). Món đã có cùng tên trong nhóm sẽ được bỏ qua."_s);
    EXPECT_EQ(seen.value(6), u"Lưu ý:"_s);
    EXPECT_EQ(seen.value(7), u"• Dòng 5: thiếu nhóm hoặc tên món, đã bỏ qua."_s);
    EXPECT_EQ(seen.value(15), u"• Dòng 13: thiếu nhóm hoặc tên món, đã bỏ qua."_s);
    EXPECT_EQ(seen.value(16), u"Ẩn thực đơn hiện có trước khi nạp"_s);
    EXPECT_EQ(seen.value(17), u"Dữ liệu chỉ lưu trên máy này. Hãy chắc chắn bạn có quyền sử dụng nội dung "
                              u"trong tệp (tên món, giá)."_s);
    ASSERT_TRUE(waitFor([&] { return page.menuTab()->model()->rowCount() == 1; }));

    // Again without hiding: everything is there already. Enter, pressed as a person does (to the
    // button the dialog opens on), loads.
    whenModalOpens([](QDialog *) { pressKey(Qt::Key_Return); });
    page.importButton()->click();
    EXPECT_TRUE(waitFor(
        [&] { return noticeOf(page) == u"Đã nạp 0 món, 0 nhóm mới, 0 tùy chọn (bỏ qua 2 món đã có)."_s; }));
    EXPECT_EQ(productCount(), 2);

    // A cancelled preview writes nothing and says nothing.
    page.findChild<NoticeHost *>() ? NoticeHost::forWindow(&page)->hideNotice() : void();
    whenModalOpens([](QDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    page.importButton()->click();
    settle();
    EXPECT_EQ(noticeOf(page), QString());
    EXPECT_EQ(productCount(), 2);
    EXPECT_EQ(picks, 3);
}

TEST_F(MenuImportFlowTest, CancelledPickUnreadableAndEmptyFiles)
{
    MenuPage page(services(), router);
    show(page);
    pickGives(std::nullopt);
    importMenuFromExcel(&page, services());
    settle();
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(noticeOf(page), QString());

    pickGives(QByteArray("Nhóm;Tên;Giá\n"));
    importMenuFromExcel(&page, services());
    EXPECT_TRUE(waitFor(
        [&] { return noticeOf(page) == u"Không đọc được tệp. Hãy chọn tệp Excel .xlsx hợp lệ."_s; }));

    pickGives(writeWorkbook({{u"Menu"_s, {{u"Bảng giá"_s}}}}));
    importMenuFromExcel(&page, services());
    EXPECT_TRUE(waitFor([&] {
        return noticeOf(page)
            == u"Không tìm thấy bảng thực đơn. Cần có dòng tiêu đề gồm cột \"Nhóm\", \"Tên\" và \"Đơn giá\"."_s;
    }));

    pickGives(writeWorkbook({{u"Menu"_s, {header}}}));
    importMenuFromExcel(&page, services());
    EXPECT_TRUE(waitFor([&] { return noticeOf(page) == u"Tệp không có món nào để nạp."_s; }));
}

TEST_F(MenuImportFlowTest, RefusedLoadsLeaveTheMenuAsItWas)
{
    const qint64 coffee = addCategory(u"Cà phê"_s);
    addProduct(coffee, u"Nâu"_s, 20000);
    MenuPage page(services(), router);
    show(page);

    // A size of 96 characters would make an option name past its column: the preview flags
    // the row in Vietnamese and the rest loads.
    pickGives(writeWorkbook({{u"Menu"_s,
        {header, {u"Trà"_s, u"Trà đào"_s, QString(96, u'L'), 30000}, {u"Trà"_s, u"Trà đào"_s, u"S"_s, 25000}}}}));
    QStringList previewTexts;
    whenModalOpens([&](QDialog *dialog) {
        previewTexts = qobject_cast<PreviewDialog *>(dialog)->texts();
        findButton(dialog, u"Nạp"_s)->click();
    });
    importMenuFromExcel(&page, services());
    EXPECT_TRUE(waitFor([&] { return noticeOf(page).startsWith(u"Đã nạp 1 món"_s); }));
    EXPECT_TRUE(previewTexts.contains(u"• Dòng 2: size dài hơn 95 ký tự, đã bỏ qua."_s))
        << previewTexts.join(u'\n').toStdString();
    EXPECT_EQ(productCount(), 2);
    ASSERT_TRUE(waitFor([&] { return page.menuTab()->model()->rowCount() == 2; }));

    // A refused load writes nothing, the hiding included.
    signInAs(StaffRole::cashier);
    pickGives(writeWorkbook({{u"Menu"_s, {header, {u"Bánh"_s, u"Bánh mì"_s, QVariant(), 15000}}}}));
    whenModalOpens([](QDialog *dialog) {
        qobject_cast<PreviewDialog *>(dialog)->hideBox()->setChecked(true);
        findButton(dialog, u"Nạp"_s)->click();
    });
    importMenuFromExcel(&page, services());
    EXPECT_TRUE(waitFor([&] { return noticeOf(page) == u"Bạn không có quyền thực hiện thao tác này."_s; }));
    EXPECT_EQ(productCount(), 2);
    waitFor([] { return false; }, 200);
    EXPECT_EQ(page.menuTab()->model()->rowCount(), 2);
}

// What a grocer's workbook really holds: "k" with a decimal part, prices in thousands written
// without them, a number of thousands with a fraction and a price written in a way not
// understood. Every warning can be read, and "Nạp" asks once before loading prices under
// 1.000 ₫.
TEST_F(MenuImportFlowTest, EveryWarningIsListedAndLowPricesAreAskedAboutOnce)
{
    SheetRows rows = {header};
    for (int i = 0; i < 20; ++i)
        rows.append({u"Trà"_s, QVariant(), QVariant(), 1000});
    rows.append({u"Trà"_s, u"Trà đá"_s, QVariant(), u"5k"_s});
    rows.append({u"Trà"_s, u"Bánh quy"_s, QVariant(), u"8,5k"_s});
    rows.append({u"Trà"_s, u"Kẹo"_s, QVariant(), u"1.5k"_s});
    rows.append({u"Trà"_s, u"Nước tăng lực"_s, QVariant(), u"25"_s});
    rows.append({u"Trà"_s, u"Trà chanh"_s, QVariant(), 2.5});
    rows.append({u"Trà"_s, u"Sữa chua"_s, QVariant(), u"8,5"_s});
    pickGives(writeWorkbook({{u"Menu"_s, rows}}));
    MenuPage page(services(), router);
    show(page);

    // First "Nạp" is answered "Hủy": nothing is loaded and the preview stays.
    QStringList previewTexts;
    QStringList listed;
    bool scrolls = false;
    QString question;
    whenModalOpens(u"menuImportPreview"_s, [&](QDialog *dialog) {
        auto *preview = qobject_cast<PreviewDialog *>(dialog);
        previewTexts = preview->texts();
        listed = warningsOf(preview);
        scrolls = preview->warningsList()->verticalScrollBar()->maximum() > 0;
        whenModalOpens(u"confirmDialog"_s, [&](QDialog *confirm) {
            for (const QLabel *label : confirm->findChildren<QLabel *>())
                question += label->text() + u'\n';
            QTest::keyClick(confirm, Qt::Key_Escape);
            whenModalOpens(u"menuImportPreview"_s,
                [](QDialog *again) { QTest::keyClick(again, Qt::Key_Escape); });
        });
        pressKey(Qt::Key_Return);
    });
    page.importButton()->click();
    ASSERT_TRUE(waitFor([&] { return !question.isEmpty(); }));
    settle();
    EXPECT_EQ(productCount(), 0);
    EXPECT_TRUE(question.contains(
        u"Có 1 dòng giá dưới 1.000\u00A0₫ sẽ được nạp đúng như trong tệp, bạn vẫn muốn nạp?"_s))
        << question.toStdString();
    EXPECT_EQ(previewTexts.value(0), u"1 nhóm, 4 món, 4 dòng giá."_s);
    EXPECT_EQ(previewTexts.value(1),
        u"1 dòng giá dưới 1.000\u00A0₫: hãy kiểm tra cột giá trước khi nạp (xem Lưu ý)."_s);
    // All 23 warnings, none folded away, in a list that scrolls.
    ASSERT_EQ(listed.size(), 23) << listed.join(u'\n').toStdString();
    EXPECT_TRUE(scrolls);
    EXPECT_FALSE(previewTexts.join(u'\n').contains(u"lưu ý khác"_s));
    EXPECT_TRUE(listed.contains(
        u"• Dòng 25 (Nước tăng lực): giá \"25\" được hiểu là 25\u00A0₫, dưới 1.000\u00A0₫."_s))
        << listed.join(u'\n').toStdString();
    EXPECT_TRUE(
        listed.contains(u"• Dòng 27 (Sữa chua): không hiểu cách viết giá \"8,5\", đã bỏ qua."_s))
        << listed.join(u'\n').toStdString();
    EXPECT_TRUE(listed.contains(u"• Dòng 26 (Trà chanh): giá \"2.5\" có phần lẻ, không phải số "
                                u"đồng nguyên, đã bỏ qua."_s))
        << listed.join(u'\n').toStdString();

    // Then "Nạp" twice: the question comes once, and the prices load as written.
    int questions = 0;
    whenModalOpens(u"menuImportPreview"_s, [&](QDialog *dialog) {
        whenModalOpens(u"confirmDialog"_s, [&](QDialog *confirm) {
            ++questions;
            findButton(confirm, u"Nạp"_s)->click();
        });
        findButton(dialog, u"Nạp"_s)->click();
    });
    page.importButton()->click();
    ASSERT_TRUE(waitFor([&] { return noticeOf(page).startsWith(u"Đã nạp 4 món"_s); }));
    EXPECT_EQ(questions, 1);
    const QHash<QString, qint64> prices = storedPrices();
    EXPECT_EQ(prices.value(u"Trà đá"_s), 5000);
    EXPECT_EQ(prices.value(u"Bánh quy"_s), 8500);
    EXPECT_EQ(prices.value(u"Kẹo"_s), 1500);
    EXPECT_EQ(prices.value(u"Nước tăng lực"_s), 25);
    EXPECT_FALSE(prices.contains(u"Trà chanh"_s));
    EXPECT_FALSE(prices.contains(u"Sữa chua"_s));
}

// The preview and its low-price question, stacked and answered by keys, close together when the
// question's "Nạp" loads: the screen under them has the keyboard again, and the next key acts.
TEST_F(MenuImportFlowTest, AfterTheStackedImportDialogsTheScreenHasTheKeyboard)
{
    pickGives(writeWorkbook({{u"Menu"_s,
        {header, {u"Trà"_s, u"Trà đá"_s, QVariant(), 25}, {u"Trà"_s, u"Trà chanh"_s, QVariant(), 15000}}}}));
    MenuPage page(services(), router);
    show(page);
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.importButton()->setFocus(Qt::TabFocusReason);
    QString questionFocus;
    // A person types into a dialog once it has the keyboard: each key waits for its dialog to be
    // the active window (late on a busy machine), as the focus a dialog opens on is only its
    // own then.
    const auto keyboardReaches = [](QDialog *dialog) {
        waitFor([dialog] { return QApplication::activeWindow() == dialog; });
    };
    whenModalOpens(u"menuImportPreview"_s, [&](QDialog *preview) {
        whenModalOpens(u"confirmDialog"_s, [&](QDialog *question) {
            keyboardReaches(question);
            if (auto *focus = qobject_cast<QAbstractButton *>(question->focusWidget()))
                questionFocus = focus->text();
            // From "Hủy", where the question opens, Tab reaches "Nạp".
            QTest::keyClick(question->windowHandle(), Qt::Key_Tab);
            QTest::keyClick(question->windowHandle(), Qt::Key_Return);
        });
        keyboardReaches(preview);
        QTest::keyClick(preview->windowHandle(), Qt::Key_Return);
    });
    // A key gone astray leaves a dialog open in its own event loop: closed after a while, it
    // ends the test with what it left open rather than holding the whole run.
    LeftOpen stalled;
    QTimer stall;
    stall.setSingleShot(true);
    QObject::connect(&stall, &QTimer::timeout, [&] { stalled.closeFromNowOn(); });
    stall.start(60000);
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return noticeOf(page).startsWith(u"Đã nạp 2 món"_s); }, 70000))
        << noticeOf(page).toStdString() << " | left open: " << stalled.names().toStdString();
    stall.stop();
    EXPECT_EQ(questionFocus, u"Hủy"_s);
    ASSERT_EQ(QApplication::activeModalWidget(), nullptr);

    // A window system hands the keyboard over as it sees fit: wait for it, but not forever.
    EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == &page; }))
        << "the screen's window did not get the keyboard back";
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no control has the keyboard";
    EXPECT_TRUE(page.isAncestorOf(focus)) << focus->metaObject()->className();
    // The next key acts on the screen: Tab moves its focus on.
    try {
        pressKey(Qt::Key_Tab);
    } catch (const std::exception &error) {
        FAIL() << error.what();
    }
    EXPECT_NE(QApplication::focusWidget(), focus) << "Tab moved nothing";
    EXPECT_TRUE(page.isAncestorOf(QApplication::focusWidget()));
}

TEST_F(MenuImportFlowTest, PreviewUsesTheMenuWordInLowerCase)
{
    const LabelSet labels = LabelSet::fromTemplate(u"cafe", {{LabelKey::menu, u"Bảng Giá"_s}});
    MenuImportPlan plan;
    plan.categories = {{u"Trà"_s, {{u"Trà đào"_s, {{QString(), 30000}}}}}};
    QWidget parent;
    PreviewDialog dialog(&parent, plan, labels);
    EXPECT_EQ(dialog.windowTitle(), u"Nạp bảng giá từ Excel"_s);
    EXPECT_EQ(dialog.hideBox()->text(), u"Ẩn bảng giá hiện có trước khi nạp"_s);
    EXPECT_FALSE(dialog.texts().contains(u"Lưu ý:"_s));
    EXPECT_FALSE(dialog.choice().hideExisting);
}

// A price list of two sheets with its groups written once in merged cells: the preview says
// which sheet is read and that the other was not, and Enter loads every row beside a merged
// group.
TEST_F(MenuImportFlowTest, ThePreviewNamesTheSheetsLeftUnreadAndMergedGroupsLoad)
{
    const SheetRows prices = {{u"Nhóm"_s, u"Tên hàng"_s, u"Giá"_s},
        {u"Gạo"_s, u"Gạo số 3"_s, 18000}, {QVariant(), u"Gạo số 27"_s, 21000},
        {QVariant(), u"Nếp"_s, 30000}};
    const SheetRows arrivals
        = {{u"Nhóm"_s, u"Tên hàng"_s, u"Giá"_s}, {u"Bánh kẹo"_s, u"Kẹo dừa"_s, 5000}};
    pickGives(writeMergedWorkbook(
        {{u"Bảng giá"_s, prices, {{1, 0, 3, 0}}}, {u"Hàng mới về"_s, arrivals, {}}}));
    MenuPage page(services(), router);
    show(page);
    QStringList texts;
    whenModalOpens(u"menuImportPreview"_s, [&](QDialog *dialog) {
        texts = qobject_cast<PreviewDialog *>(dialog)->texts();
        pressKey(Qt::Key_Return);
    });
    page.importButton()->click();
    ASSERT_TRUE(waitFor([&] { return noticeOf(page).startsWith(u"Đã nạp"_s); }));
    EXPECT_EQ(noticeOf(page), u"Đã nạp 3 món, 1 nhóm mới, 0 tùy chọn."_s);
    EXPECT_EQ(texts.value(0), u"1 nhóm, 3 món, 3 dòng giá."_s);
    EXPECT_EQ(texts.value(1),
        u"Trang tính \"Hàng mới về\" cũng có dòng tiêu đề nhưng không được đọc: chỉ nạp các "
        u"dòng của trang tính \"Bảng giá\"."_s);
    EXPECT_FALSE(texts.contains(u"Lưu ý:"_s)) << texts.join(u'\n').toStdString();
}

TEST_F(MenuImportFlowTest, Screenshots)
{
    {
        MenuPage empty(services(), router);
        ASSERT_TRUE(waitFor([&] { return empty.menuTab()->isLoaded(); }));
        capture(empty, u"menu_page_empty_1024"_s, QSize(1024, 600));
        Product product {};
        product.name = u"Bạc xỉu"_s;
        product.priceVnd = 29000;
        ProductDialog dialog(&empty, product, services().labels());
        dialog.nameField()->setText(u" "_s);
        dialog.submit();
        capture(dialog, u"menu_product_dialog"_s, dialog.sizeHint());
    }
    const qint64 coffee = addCategory(u"Cà phê"_s);
    addCategory(u"Trà & nước ép trái cây theo mùa"_s);
    const qint64 latte = addProduct(coffee, u"Bạc xỉu"_s, 29000);
    addProduct(coffee, u"Cà phê muối kem phô mai với thạch cà phê và bánh quy giòn"_s, 45000);
    addProduct(coffee, u"Đen đá"_s, 20000);
    auto store = menu();
    onWorker([=] {
        store->addOption(latte, u"Size L"_s, 10000);
        store->addOption(latte, u"Ít sữa"_s, -3000);
        store->addTable(u"Bàn 1"_s);
        store->addTable(u"Sân vườn 2"_s);
    });
    MenuPage page(services(), router);
    ASSERT_TRUE(waitFor([&] {
        return page.menuTab()->productList() && page.menuTab()->productList()->model()->rowCount() == 3
            && page.tablesTab()->model()->rowCount() == 2;
    }));
    capture(page, u"menu_page_1024"_s, QSize(1024, 600));
    capture(page, u"menu_page_1920"_s, QSize(1920, 1080));
    page.tabs()->setCurrentIndex(1);
    capture(page, u"menu_tables_1024"_s, QSize(1024, 600));

    Product product {};
    product.id = latte;
    product.name = u"Bạc xỉu"_s;
    product.priceVnd = 29000;
    OptionsDialog options(&page, services(), menu(), product, services().labels(), true);
    ASSERT_TRUE(waitFor([&] { return options.model()->rowCount() == 2; }));
    options.adjustSize();
    capture(options, u"menu_options_dialog"_s, options.sizeHint());

    MenuImportPlan plan;
    plan.categories = {{u"Cà phê"_s, {{u"Bạc xỉu"_s, {{u"S"_s, 25000}, {u"M"_s, 29000}}}}}};
    for (int i = 0; i < 10; ++i)
        plan.warnings.append(u"Dòng %1: thiếu nhóm hoặc tên món, đã bỏ qua."_s.arg(i + 5));
    PreviewDialog preview(&page, plan, services().labels());
    capture(preview, u"menu_import_preview"_s, preview.sizeHint());
}

// A grocer's list holds the purchase price beside the selling one. The preview names the column
// read and shows each product's loaded price beside its name, and Enter loads the selling
// prices; a list whose price columns do not say which sells is refused with a sentence naming
// them, and nothing is loaded.
TEST_F(MenuImportFlowTest, AGrocersListLoadsItsSellingPricesNamedInThePreview)
{
    const QVariantList grocer
        = {u"STT"_s, u"Nhóm hàng"_s, u"Tên hàng"_s, u"ĐVT"_s, u"Giá nhập"_s, u"Giá bán lẻ"_s};
    pickGives(writeWorkbook({{u"Hàng"_s,
        {{u"Bảng giá tạp hóa"_s}, grocer, {1, u"Sữa"_s, u"Sữa tươi"_s, u"hộp"_s, 7200, 9000},
            {2, u"Sữa"_s, u"Sữa chua"_s, u"hộp"_s, 6500, 8000},
            {3, u"Bánh"_s, u"Bánh quy"_s, u"gói"_s, 8000, 10000}}}}));
    MenuPage page(services(), router);
    show(page);
    QStringList previewTexts;
    QStringList prices;
    whenModalOpens(u"menuImportPreview"_s, [&](QDialog *dialog) {
        auto *preview = qobject_cast<PreviewDialog *>(dialog);
        previewTexts = preview->texts();
        prices = linesOf(preview->pricesList());
        pressKey(Qt::Key_Return);
    });
    page.importButton()->click();
    ASSERT_TRUE(waitFor([&] { return noticeOf(page).startsWith(u"Đã nạp 3"_s); }));
    EXPECT_TRUE(previewTexts.contains(u"Giá đọc từ cột \"Giá bán lẻ\""_s))
        << previewTexts.join(u'\n').toStdString();
    EXPECT_EQ(prices, (QStringList {u"• Sữa tươi: 9.000\u00A0₫"_s, u"• Sữa chua: 8.000\u00A0₫"_s,
                          u"• Bánh quy: 10.000\u00A0₫"_s}));
    const QHash<QString, qint64> stored = storedPrices();
    EXPECT_EQ(stored.value(u"Sữa tươi"_s), 9000);
    EXPECT_EQ(stored.value(u"Sữa chua"_s), 8000);
    EXPECT_EQ(stored.value(u"Bánh quy"_s), 10000);

    // Cost and purchase price, and neither sells: refused, naming both.
    pickGives(writeWorkbook({{u"Hàng"_s,
        {{u"STT"_s, u"Nhóm hàng"_s, u"Tên hàng"_s, u"Giá nhập"_s, u"Giá vốn"_s},
            {1, u"Kẹo"_s, u"Kẹo dừa"_s, 7200, 7000}}}}));
    page.importButton()->click();
    ASSERT_TRUE(waitFor([&] { return noticeOf(page).startsWith(u"Tệp có"_s); }));
    EXPECT_EQ(noticeOf(page),
        u"Tệp có nhiều cột giá (\"Giá nhập\", \"Giá vốn\") mà không rõ cột nào là giá bán, hãy "
        u"chỉ để lại một cột giá bán rồi nạp lại."_s);
    EXPECT_EQ(productCount(), 3);
}

// A grocery's price list by the kilogram: the preview counts and names every price for a unit
// with the amount read before it, and "Nạp" loads that amount, never a thousand times over.
TEST_F(MenuImportFlowTest, PricesForAUnitAreNamedInThePreviewAndLoadAsWritten)
{
    SheetRows rows = {header};
    rows.append({u"Gạo"_s, u"Gạo ST25"_s, QVariant(), u"28.000đ/kg"_s});
    rows.append({u"Gạo"_s, u"Gạo tám"_s, QVariant(), u"25k/kg"_s});
    rows.append({u"Mì"_s, u"Mì gói"_s, QVariant(), u"5.000đ/gói"_s});
    pickGives(writeWorkbook({{u"Menu"_s, rows}}));
    MenuPage page(services(), router);
    show(page);

    QStringList previewTexts;
    QStringList listed;
    whenModalOpens(u"menuImportPreview"_s, [&](QDialog *dialog) {
        auto *preview = qobject_cast<PreviewDialog *>(dialog);
        previewTexts = preview->texts();
        listed = warningsOf(preview);
        findButton(dialog, u"Nạp"_s)->click();
    });
    page.importButton()->click();
    ASSERT_TRUE(waitFor([&] { return noticeOf(page).startsWith(u"Đã nạp 3"_s); }));
    EXPECT_TRUE(previewTexts.contains(u"3 dòng giá theo đơn vị (như /kg): giá được nạp là giá "
                                      u"của một đơn vị đó (xem Lưu ý)."_s))
        << previewTexts.join(u'\n').toStdString();
    EXPECT_EQ(listed,
        (QStringList {
            u"• Dòng 2 (Gạo ST25): giá theo đơn vị: 28.000\u00A0₫/kg, được nạp là 28.000\u00A0₫."_s,
            u"• Dòng 3 (Gạo tám): giá theo đơn vị: 25.000\u00A0₫/kg, được nạp là 25.000\u00A0₫."_s,
            u"• Dòng 4 (Mì gói): giá theo đơn vị: 5.000\u00A0₫/gói, được nạp là 5.000\u00A0₫."_s,
        }));
    AppDatabase &db = *services().database();
    QList<qint64> prices;
    for (const Product &p : onWorker([&db] { return db.products().select().get(); }))
        prices.append(p.priceVnd);
    std::sort(prices.begin(), prices.end());
    EXPECT_EQ(prices, (QList<qint64> {5'000, 25'000, 28'000}));
}
