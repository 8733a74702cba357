#include "ui/notice_host.h"
#include "widget_test_support.h"

#include <QPushButton>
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
