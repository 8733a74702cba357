#include "ui/notice_host.h"

#include "domain/app_exception.h"
#include "keyboard_support.h"
#include "support/wait_for.h"
#include "ui/app_dialog.h"
#include "ui/recovery_code_dialog.h"
#include "widget_test_support.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

class Notices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureThemed();
        window.resize(1000, 700);
        button = new QPushButton(QStringLiteral("Lưu"));
        auto *layout = new QVBoxLayout(new QWidget(&window));
        layout->addWidget(button);
        window.show();
    }

    QWidget window;
    QPushButton *button = nullptr;
};

TEST_F(Notices, ShowOnTheWindowOfAnyWidgetAt420WideBottomCentre)
{
    EXPECT_EQ(NoticeHost::findForWindow(&window), nullptr);
    showNotice(button, QStringLiteral("Đã lưu."));
    NoticeHost *host = NoticeHost::findForWindow(&window);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->currentText(), QStringLiteral("Đã lưu."));
    EXPECT_EQ(host->width(), NoticeHost::kWidth);
    EXPECT_EQ(host->geometry().center().x(), window.rect().center().x());
    EXPECT_GT(host->y(), window.height() / 2);
    EXPECT_LE(host->geometry().bottom(), window.height());
}

TEST_F(Notices, ANewNoticeReplacesTheCurrentOne)
{
    showNotice(button, QStringLiteral("Một"));
    showNotice(&window, QStringLiteral("Hai"));
    NoticeHost *host = NoticeHost::findForWindow(&window);
    EXPECT_EQ(window.findChildren<NoticeHost *>().size(), 1);
    EXPECT_EQ(host->currentText(), QStringLiteral("Hai"));
    host->hideNotice();
    EXPECT_EQ(host->currentText(), QString());
}

TEST_F(Notices, StayInsideANarrowWindowAndFollowItsSize)
{
    window.resize(300, 400);
    showNotice(
        button, QStringLiteral("Một thông báo khá dài để phải xuống dòng trong cửa sổ hẹp."));
    NoticeHost *host = NoticeHost::findForWindow(&window);
    EXPECT_LE(host->width(), 300);
    EXPECT_GE(host->x(), 0);
    window.resize(900, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(host->width(), NoticeHost::kWidth);
    EXPECT_LE(host->geometry().bottom(), 400);
}

TEST_F(Notices, MoveAsideFromTheButtonsAtTheBottomOfTheScreen)
{
    // A screen's main actions along its bottom edge, centre and right, as on a form.
    auto *save = new QPushButton(QStringLiteral("Thêm nhân viên"), &window);
    save->setGeometry(window.width() / 2 - 150, window.height() - 80, 300, 56);
    auto *next = new QPushButton(QStringLiteral("Tiếp tục"), &window);
    next->setGeometry(window.width() - 180, window.height() - 80, 160, 56);
    save->show();
    next->show();
    showNotice(button, QStringLiteral("Đã đặt lại PIN cho Minh."));
    const NoticeHost *host = NoticeHost::findForWindow(&window);
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(host->geometry().intersects(save->geometry()));
    EXPECT_FALSE(host->geometry().intersects(next->geometry()));
    EXPECT_TRUE(window.rect().contains(host->geometry()));
}

// A list or grid takes presses on its rows and cards: a notice keeps off it as off a button, in
// the strip along the top where a screen keeps its title; a dialog opened from the screen, a
// window of its own, does not count among the screen's controls.
TEST_F(Notices, KeepOffListsAndGridsAndIgnoreTheDialogsOpenOverThem)
{
    auto *grid = new QListWidget(&window);
    for (int n = 0; n < 40; ++n)
        grid->addItem(QStringLiteral("Cà phê %1").arg(n));
    grid->setGeometry(0, 72, window.width(), window.height() - 72);
    grid->show();
    QDialog dialog(grid);
    auto *done = new QPushButton(QStringLiteral("Xong"), &dialog);
    done->setGeometry(20, 20, 120, 48);
    dialog.resize(300, 120);
    dialog.show();
    for (const QString &text : {QStringLiteral("Đã gửi lệnh in."),
             QStringLiteral("Không kết nối được máy in 192.168.1.50:9100. Kiểm tra máy in đã bật "
                            "và cùng mạng.")}) {
        showErrorNotice(button, text);
        const NoticeHost *host = NoticeHost::findForWindow(&window);
        ASSERT_NE(host, nullptr);
        EXPECT_FALSE(host->geometry().intersects(grid->geometry())) << text.toStdString();
        EXPECT_FALSE(host->geometry().intersects(QRect(button->mapTo(&window, QPoint()), button->size())))
            << text.toStdString();
        EXPECT_TRUE(window.rect().contains(host->geometry())) << text.toStdString();
    }
}

// A success goes by itself; a failure stays until the person has read it and closes it.
TEST_F(Notices, AnErrorStaysUntilItIsClosed)
{
    QWidget other;
    other.resize(600, 400);
    other.show();
    showNotice(&other, QStringLiteral("Đã lưu."));
    showErrorNotice(button, QStringLiteral("Ổ đĩa đã đầy."));
    NoticeHost *error = NoticeHost::findForWindow(&window);
    NoticeHost *news = NoticeHost::findForWindow(&other);
    EXPECT_TRUE(error->closeButton()->isVisible());
    EXPECT_FALSE(news->closeButton()->isVisible());

    QTest::qWait(NoticeHost::kDisplayMs + 400);
    EXPECT_EQ(news->currentText(), QString());
    EXPECT_EQ(error->currentText(), QStringLiteral("Ổ đĩa đã đầy."));

    QTest::mouseClick(error->closeButton(), Qt::LeftButton);
    EXPECT_EQ(error->currentText(), QString());
    EXPECT_TRUE(error->isHidden());

    // News after an error goes by itself again, without the close button.
    showNotice(button, QStringLiteral("Đã lưu."));
    EXPECT_FALSE(error->closeButton()->isVisible());
}

// A dialog is all content: an error shown in it takes a strip of its own below the content, the
// dialog grows to hold it, stays on the screen, and gives the room back once it is closed.
TEST(NoticesInDialogs, SitClearOfEveryPartOfTheDialog)
{
    ensureThemed();
    QWidget screen;
    screen.resize(1024, 600);
    screen.show();
    const QString longText = QStringLiteral(
        "Không in được: chưa cài máy in nào trên máy này. Hãy cài máy in trong hệ điều hành rồi "
        "thử lại, hoặc viết mã ra giấy.");
    const QRect room = screen.screen()->availableGeometry();
    struct Case
    {
        const char *name;
        std::function<AppDialog *()> open;
        // What the person does in the dialog that ends in the error notice.
        std::function<void(AppDialog *)> fail;
    };
    const Case cases[] = {
        {"the owner's recovery code, printed without a printer",
            [&] {
                return new RecoveryCodeDialog(&screen,
                    QStringLiteral("ABCD-EFGH-JKLM-NPQR-STUV-WXYZ"), RecoveryKind::owner,
                    [&longText](const QString &, RecoveryKind) { throw AppException(longText); });
            },
            [](AppDialog *dialog) {
                QTest::mouseClick(findButton(dialog, QStringLiteral("In ra giấy")), Qt::LeftButton);
            }},
        {"a question of one sentence",
            [&] {
                auto *dialog = new AppDialog(&screen, QStringLiteral("Xóa món?"));
                dialog->body()->addWidget(
                    new QLabel(QStringLiteral("Món sẽ không còn trong thực đơn.")));
                dialog->addButton(QStringLiteral("Hủy"), ButtonVariant::text);
                dialog->addButton(QStringLiteral("Xóa"), ButtonVariant::filled);
                return dialog;
            },
            [&longText](AppDialog *dialog) {
                showErrorNotice(findButton(dialog, QStringLiteral("Xóa")), longText);
            }},
        {"a body taller than the screen, which scrolls",
            [&] {
                auto *dialog = new AppDialog(&screen, QStringLiteral("Nhập kho"), 560);
                for (int line = 0; line < 40; ++line)
                    dialog->body()->addWidget(
                        new QLabel(QStringLiteral("Dòng %1 của phiếu").arg(line + 1)));
                dialog->addButton(QStringLiteral("Lưu"), ButtonVariant::filled);
                return dialog;
            },
            [&longText](AppDialog *dialog) {
                showErrorNotice(findButton(dialog, QStringLiteral("Lưu")), longText);
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<AppDialog> dialog(c.open());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        settleLayout(*dialog);
        const QSize before = dialog->size();
        c.fail(dialog.get());
        settleLayout(*dialog);
        NoticeHost *notice = NoticeHost::findForWindow(dialog.get());
        ASSERT_NE(notice, nullptr);
        ASSERT_TRUE(notice->isVisible());
        ASSERT_TRUE(notice->closeButton()->isVisible());
        const QRect placed = notice->geometry();
        EXPECT_TRUE(dialog->rect().contains(placed)) << "the notice leaves the dialog";
        for (const QWidget *part : dialog->findChildren<QWidget *>()) {
            if (part == notice || notice->isAncestorOf(part) || !part->isVisible())
                continue;
            // What shows of it: a part of a body that scrolled is cut at the body's edge.
            QRect partPlaced(part->mapTo(dialog.get(), QPoint()), part->size());
            for (const QWidget *around = part->parentWidget(); around != dialog.get();
                 around = around->parentWidget())
                partPlaced &= QRect(around->mapTo(dialog.get(), QPoint()), around->size());
            EXPECT_FALSE(partPlaced.intersects(placed))
                << part->metaObject()->className() << " " << part->objectName().toStdString()
                << " under the notice";
        }
        const QRect frame = dialog->geometry();
        EXPECT_TRUE(room.contains(frame)) << "the dialog grew off the screen: " << frame.y() << "+"
                                          << frame.height() << " of " << room.height();

        QTest::mouseClick(notice->closeButton(), Qt::LeftButton);
        settleLayout(*dialog);
        EXPECT_EQ(dialog->size(), before);
    }
}

// An error shown in a dialog stays until its "Đóng" is pressed: a person at the keyboard reaches
// it by Tab from the dialog's last control, sees the focus ring on it there, goes back by
// Shift+Tab, and closes the notice by Enter, the dialog staying open.
TEST(NoticesInDialogs, TheCloseButtonIsReachedSeenAndPressedByKeyboard)
{
    ensureThemed();
    QWidget screen;
    screen.resize(1024, 600);
    screen.show();
    AppDialog dialog(&screen, QStringLiteral("Nhập kho"));
    auto *note = new QLineEdit;
    dialog.body()->addWidget(note);
    QPushButton *cancel = dialog.addButton(QStringLiteral("Hủy"), ButtonVariant::text);
    QPushButton *save = dialog.addButton(QStringLiteral("Lưu"), ButtonVariant::filled);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    showErrorNotice(save, QStringLiteral("Ổ đĩa đã đầy."));
    settleLayout(dialog);
    NoticeHost *notice = NoticeHost::findForWindow(&dialog);
    QToolButton *close = notice->closeButton();
    ASSERT_TRUE(close->isVisible());

    note->setFocus(Qt::OtherFocusReason);
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(dialog.windowHandle(), key);
        return QApplication::focusWidget();
    };
    // What shows of the button on the notice's dark strip.
    const auto closeAsShown = [&] {
        QCoreApplication::processEvents();
        return pictureOf(notice).copy(close->geometry());
    };
    EXPECT_EQ(press(Qt::Key_Tab), cancel);
    EXPECT_EQ(press(Qt::Key_Tab), save);
    const QImage unfocused = closeAsShown();
    ASSERT_EQ(press(Qt::Key_Tab), close) << "Tab from the last action skips the notice";
    const FocusChange ring = changeBetween(unfocused, closeAsShown());
    EXPECT_TRUE(ring.isRing()) << "Đóng shows no focus ring: " << ring.describe();
    EXPECT_EQ(press(Qt::Key_Tab), note) << "Tab goes round to the first control after it";
    EXPECT_EQ(press(Qt::Key_Backtab), close);
    EXPECT_EQ(press(Qt::Key_Backtab), save);
    EXPECT_EQ(press(Qt::Key_Tab), close);

    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(notice->currentText(), QString());
    EXPECT_TRUE(dialog.isVisible()) << "Enter on Đóng closes the notice, not the dialog";
    EXPECT_TRUE(waitFor([&] { return dialog.isAncestorOf(QApplication::focusWidget()); }));
}
