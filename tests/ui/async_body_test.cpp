/*
 * Drives one AsyncBody through loading, error, content, replaced content and loading again,
 * checking after the steps the state, current widget or error text they leave.
 */
#include "ui/async_body.h"
#include "ui/busy_indicator.h"
#include "widget_test_support.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

TEST(AsyncBody, ShowsLoadingThenErrorThenContent)
{
    ensureThemed();
    AsyncBody body;
    body.show();
    EXPECT_EQ(body.state(), AsyncBody::State::loading);
    EXPECT_TRUE(body.currentWidget()->findChild<BusyIndicator *>()->isVisible());

    body.showError(QStringLiteral("no such table: orders"));
    EXPECT_EQ(body.state(), AsyncBody::State::error);
    EXPECT_EQ(body.errorText(), QStringLiteral("Lỗi: no such table: orders"));
    EXPECT_EQ(qobject_cast<QLabel *>(body.currentWidget())->text(), body.errorText());

    // A QPointer turns null when its object is destroyed, which is how the replaced label is seen
    // to go.
    QPointer<QLabel> first = new QLabel(QStringLiteral("Đơn 1"));
    body.showContent(first);
    EXPECT_EQ(body.currentWidget(), first);
    EXPECT_EQ(body.errorText(), QString());

    // New data replaces the old content, which goes away.
    auto *second = new QLabel(QStringLiteral("Đơn 2"));
    body.showContent(second);
    EXPECT_EQ(body.currentWidget(), second);
    // Waiting runs the event loop, so a deletion deferred with deleteLater() counts too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }));

    body.showLoading();
    EXPECT_EQ(body.state(), AsyncBody::State::loading);
}
