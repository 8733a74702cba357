/*
 * Puts a PIN pad, a range bar, a money field and a notice on one themed board, saves the board as
 * a PNG and reads that file back. The checks work on the decoded picture, so both the drawing and
 * the saving have to succeed. The notice is found again through its window, and its geometry gives
 * the pixel to sample.
 */
#include "ui/theme.h"
#include "domain/date_selection.h"
#include "ui/money_field.h"
#include "ui/notice_host.h"
#include "ui/pin_dialog.h"
#include "ui/range_bar.h"
#include "ui/screenshot.h"
#include "widget_test_support.h"

#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// Renders a small themed board of the shared pieces. Set KORVANE_SCREENSHOT_DIR to keep the
// picture for a look.
TEST(Screenshot, RendersAThemedBoardOfTheSharedPieces)
{
    ensureThemed();
    QWidget board;
    board.resize(900, 620);
    auto *layout = new QHBoxLayout(&board);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(24);

    auto *pad = new PinDialog(
        nullptr, [](const QString &, PinCheckDone) {}, QStringLiteral("Nhập mã PIN của bạn."),
        QStringLiteral("Xin chào, Lan"));
    // Plain widget flags let the layout place the pad inside the board; as a window of its own it
    // would be missing from the picture.
    pad->setWindowFlags(Qt::Widget);
    pad->setParent(&board);
    QTest::keyClicks(
        pad->findChild<QLineEdit *>(QStringLiteral("pinField")), QStringLiteral("123"));
    layout->addWidget(pad, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(16);
    auto *bar
        = new RangeBar(DateSelection::preset(RangePreset::last7, QDateTime::currentDateTime()));
    column->addWidget(bar);
    auto *amount = new MoneyField(QStringLiteral("Tiền khách đưa"));
    amount->setText(QStringLiteral("1250000"));
    column->addWidget(amount);
    column->addStretch(1);
    layout->addLayout(column, 1);

    showNotice(&board, QStringLiteral("Bạn không có quyền thực hiện thao tác này."));
    board.show();
    // Handles the events queued by show() before the picture is taken.
    QCoreApplication::processEvents();

    QTemporaryDir folder;
    const QString dir = screenshotFolder(folder.path());
    const QString file = QDir(dir).filePath(QStringLiteral("ui-demo.png"));
    ASSERT_TRUE(saveScreenshot(&board, file));
    const QImage image(file);
    ASSERT_FALSE(image.isNull());
    // The picture is in device pixels: at a ratio of 2 the 900 by 620 board gives 1800 by 1240.
    EXPECT_EQ(image.size(), board.size() * board.devicePixelRatio());
    // The notice shows in the scheme's dark inverse surface, at the bottom centre.
    const QRect notice = NoticeHost::findForWindow(&board)->geometry();
    EXPECT_EQ(
        image.pixelColor(notice.left() + 6, notice.center().y()), QColor(scheme::inverseSurface));
}
