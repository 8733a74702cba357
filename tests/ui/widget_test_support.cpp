#include "widget_test_support.h"

#include "data/db/app_database.h"
#include "ui/jobs.h"
#include "ui/keyboard_behaviour.h"
#include "ui/screenshot.h"
#include "ui/theme.h"
#include "app/translations/vietnamese_translator.h"

#include <QDir>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>

#include <gtest/gtest.h>

void ensureThemed()
{
    static const bool themed = [] {
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        applyTheme(*app);
        installKeyboardBehaviour(*app);
        return installVietnameseTranslator(*app);
    }();
    (void)themed;
}

QString shownText(const QString &text)
{
    QString shown = text.section(u'\t', 0, 0);
    shown.remove(u'&');
    return shown;
}

QAbstractButton *findButton(const QWidget *parent, const QString &text)
{
    for (QAbstractButton *button : parent->findChildren<QAbstractButton *>()) {
        if (!button->isHidden() && shownText(button->text()) == text)
            return button;
    }
    return nullptr;
}

void whenModalOpens(std::function<void(QDialog *)> act)
{
    whenModalOpens(QString(), std::move(act));
}

void whenModalOpens(const QString &objectName, std::function<void(QDialog *)> act)
{
    // Polls from the event loop, which keeps running inside the dialog's exec().
    auto *poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, objectName, act = std::move(act)] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (!objectName.isEmpty() && dialog->objectName() != objectName)
            return;
        poll->stop();
        poll->deleteLater();
        act(dialog);
    });
    poll->start();
}

void captureScreens(QWidget &screen, const QString &name, const QList<QSize> &sizes,
    const QString &fallbackDir)
{
    const QString dir = qEnvironmentVariableIsSet("KORVANE_SCREENSHOT_DIR")
        ? qEnvironmentVariable("KORVANE_SCREENSHOT_DIR")
        : fallbackDir;
    for (const QSize size : sizes) {
        const QString suffix = size.isValid()
            ? QStringLiteral("-%1x%2").arg(size.width()).arg(size.height())
            : QString();
        const QString file = QDir(dir).filePath(name + suffix + QStringLiteral(".png"));
        if (size.isValid())
            screen.resize(size);
        QCoreApplication::processEvents();
        ASSERT_TRUE(saveScreenshot(&screen, file));
        EXPECT_FALSE(QImage(file).isNull());
    }
}

Jobs jobsOn(AppDatabase &db)
{
    return Jobs(
        [&db](std::function<void()> task) {
            // A closed database still answers: the job runs elsewhere and fails.
            if (!db.post(task))
                QThreadPool::globalInstance()->start(std::move(task));
        },
        [](std::function<void()> task) { QThreadPool::globalInstance()->start(std::move(task)); });
}
