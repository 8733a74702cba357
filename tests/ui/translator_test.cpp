/*
 * Checks that the texts Qt itself puts on buttons, menus, dialogs and calendars come out in
 * Vietnamese. Each test builds a plain Qt widget and compares what it shows with the wanted
 * wording. The translator has to be in place before the widget is built, which the fixture sees to
 * through ensureThemed(); shownText() takes off shortcut marks so that only the words count.
 */
#include "widget_test_support.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

class VietnameseTranslator : public ::testing::Test
{
protected:
    void SetUp() override { ensureThemed(); }
};

TEST_F(VietnameseTranslator, StandardButtonsSpeakVietnamese)
{
    const struct
    {
        QDialogButtonBox::StandardButton button;
        const char *text;
    } cases[] = {
        {QDialogButtonBox::Ok, "OK"},
        {QDialogButtonBox::Cancel, "Hủy"},
        {QDialogButtonBox::Yes, "Có"},
        {QDialogButtonBox::No, "Không"},
        {QDialogButtonBox::Close, "Đóng"},
        {QDialogButtonBox::Save, "Lưu"},
        {QDialogButtonBox::Apply, "Áp dụng"},
        {QDialogButtonBox::Discard, "Bỏ"},
        {QDialogButtonBox::Retry, "Thử lại"},
        {QDialogButtonBox::Open, "Mở"},
    };
    for (const auto &c : cases) {
        // One button per box, so a wrong text points to a single case.
        QDialogButtonBox box(c.button);
        EXPECT_EQ(shownText(box.button(c.button)->text()), QString::fromUtf8(c.text));
    }
}

TEST_F(VietnameseTranslator, LineEditMenuSpeaksVietnamese)
{
    QLineEdit edit(QStringLiteral("abc"));
    // The menu belongs to the caller, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        // Separators carry no words and would put empty entries in the list.
        if (!action->isSeparator())
            texts << shownText(action->text());
    }
    EXPECT_EQ(texts,
        (QStringList {QStringLiteral("Hoàn tác"), QStringLiteral("Làm lại"), QStringLiteral("Cắt"),
            QStringLiteral("Sao chép"), QStringLiteral("Dán"), QStringLiteral("Xóa"),
            QStringLiteral("Chọn tất cả")}));
}

TEST_F(VietnameseTranslator, MessageBoxAndFileDialogSpeakVietnamese)
{
    QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("Xóa?"),
        QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(shownText(box.button(QMessageBox::Yes)->text()), QStringLiteral("Có"));
    EXPECT_EQ(shownText(box.button(QMessageBox::No)->text()), QStringLiteral("Không"));

    QFileDialog dialog;
    // A native dialog brings the system's own labels, which no translator here reaches.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Saving rather than opening decides both the title and the "Lưu" button checked below.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Lưu thành"));
    EXPECT_EQ(shownText(dialog.labelText(QFileDialog::LookIn)), QStringLiteral("Tìm trong:"));
    EXPECT_EQ(shownText(dialog.labelText(QFileDialog::FileName)), QStringLiteral("Tên tệp:"));
    EXPECT_EQ(shownText(dialog.labelText(QFileDialog::FileType)), QStringLiteral("Loại tệp:"));
    EXPECT_NE(findButton(&dialog, QStringLiteral("Lưu")), nullptr);
    EXPECT_NE(findButton(&dialog, QStringLiteral("Hủy")), nullptr);
    // Qt asks this only when an existing file is chosen, so the text is looked up directly.
    // Context and source must match Qt's own to the letter, and the translation must keep %1 for
    // the file name.
    EXPECT_EQ(
        QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
            .arg(QStringLiteral("a.pdf")),
        QStringLiteral("a.pdf đã có.\nBạn có muốn thay thế không?"));
}

TEST_F(VietnameseTranslator, CalendarNamesComeFromTheVietnameseLocale)
{
    QCalendarWidget calendar;
    EXPECT_EQ(calendar.locale().language(), QLocale::Vietnamese);
    EXPECT_EQ(calendar.locale().territory(), QLocale::Vietnam);
    EXPECT_EQ(calendar.firstDayOfWeek(), Qt::Monday);
    // Months count from 1, so 3 is March. Word and number are checked apart, leaving the capital
    // and the spacing open.
    EXPECT_TRUE(calendar.locale().standaloneMonthName(3).contains(QStringLiteral("3")));
    EXPECT_TRUE(calendar.locale().standaloneMonthName(3).startsWith(
        QStringLiteral("Tháng"), Qt::CaseInsensitive));
}
