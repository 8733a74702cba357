/*
 * Shared helpers for widget tests: they set up the application's look once, send input, answer
 * modal dialogs, wait for layouts, take screenshots and read what a screen shows. captureScreens()
 * and expectPersonSees() build on settleLayout(), because sizes and pictures taken earlier may
 * show a layout half done. Text is compared through shownText(), so tests name the words a person
 * reads.
 */
#include "widget_test_support.h"

#include "data/db/app_database.h"
#include "ui/jobs.h"
#include "ui/keyboard_behaviour.h"
#include "ui/screenshot.h"
#include "ui/theme.h"
#include "app/translations/vietnamese_translator.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QScrollArea>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>

// Needs a living QApplication, which is used without a check.
void ensureThemed()
{
    // A static initialiser runs once per process, so every fixture may call this and the filter
    // and translator are not installed twice.
    static const bool themed = [] {
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        applyTheme(*app);
        installKeyboardBehaviour(*app);
        return installVietnameseTranslator(*app);
    }();
    (void)themed;
}

// Drops a shortcut after the tab and the mnemonic marks: "&Lưu\tCtrl+S" becomes "Lưu". Every &
// goes, so a literal "&&" vanishes too.
QString shownText(const QString &text)
{
    QString shown = text.section(u'\t', 0, 0);
    shown.remove(u'&');
    return shown;
}

// Events go straight to `widget`, whether or not it has the focus. They carry the character but no
// real key code, so code that looks at key() does not recognise the letter.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Gives the first match, or null. isHidden() rules out buttons hidden themselves but accepts those
// in a window not shown yet, as with the file dialog in the translator test.
QAbstractButton *findButton(const QWidget *parent, const QString &text)
{
    for (QAbstractButton *button : parent->findChildren<QAbstractButton *>()) {
        if (!button->isHidden() && shownText(button->text()) == text)
            return button;
    }
    return nullptr;
}

// An empty name lets the first visible modal dialog match.
QPointer<QTimer> whenModalOpens(std::function<void(QDialog *)> act)
{
    return whenModalOpens(QString(), std::move(act));
}

// Call this before the code that opens the dialog, since that code may block until the dialog
// closes. The returned pointer turns null once the timer is deleted after a match; while it is
// still set, the awaited dialog has not come and the caller can stop the wait.
QPointer<QTimer> whenModalOpens(const QString &objectName, std::function<void(QDialog *)> act)
{
    // Polls from the event loop, which keeps running inside the dialog's exec().
    auto *poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, objectName, act = std::move(act)] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Another dialog is left alone and the polling goes on.
        if (!objectName.isEmpty() && dialog->objectName() != objectName)
            return;
        // Stopped before `act`, which may run an event loop of its own; another tick there would
        // call it again. Deletion is put off because the timer is still sending the signal and
        // holds this lambda.
        poll->stop();
        poll->deleteLater();
        act(dialog);
    });
    poll->start();
    return poll;
}

// The environment variable wins over `fallbackDir`. Its folder is created if need be; the fallback
// is returned as it is.
QString screenshotFolder(const QString &fallbackDir)
{
    if (!qEnvironmentVariableIsSet("KORVANE_SCREENSHOT_DIR"))
        return fallbackDir;
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOT_DIR");
    QDir().mkpath(dir);
    return dir;
}

// An invalid size keeps the screen as it stands and adds no suffix, while 1024 by 600 makes
// "name-1024x600.png". A picture that cannot be saved ends the remaining sizes.
void captureScreens(QWidget &screen, const QString &name, const QList<QSize> &sizes,
    const QString &fallbackDir)
{
    const QString dir = screenshotFolder(fallbackDir);
    for (const QSize size : sizes) {
        const QString suffix = size.isValid()
            ? QStringLiteral("-%1x%2").arg(size.width()).arg(size.height())
            : QString();
        const QString file = QDir(dir).filePath(name + suffix + QStringLiteral(".png"));
        if (size.isValid())
            screen.resize(size);
        settleLayout(screen);
        ASSERT_TRUE(saveScreenshot(&screen, file));
        EXPECT_FALSE(QImage(file).isNull());
    }
}

namespace {

// Where every visible widget of `screen` lies: what changes while a layout is still settling.
QList<QRect> geometries(const QWidget &screen)
{
    QList<QRect> shapes {screen.geometry()};
    for (const QWidget *child : screen.findChildren<QWidget *>()) {
        // Mapped to the screen, so a child also counts as moved when only its parent did.
        if (child->isVisibleTo(&screen))
            shapes << QRect(child->mapTo(&screen, QPoint()), child->size());
    }
    return shapes;
}

} // namespace

// Returns after about 50 rounds even if the layout keeps moving, without failing the test.
void settleLayout(QWidget &screen)
{
    QList<QRect> before = geometries(screen);
    int still = 0;
    // Two quiet rounds in a row, within about half a second.
    for (int round = 0; round < 50 && still < 2; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QTest::qWait(10);
        const QList<QRect> after = geometries(screen);
        // Any change starts the count again, so a pause between two layout passes is not taken for
        // the end.
        still = after == before ? still + 1 : 0;
        before = after;
    }
}

// Grouped by kind of widget, not by place on the screen. A combo box gives only its current entry,
// but an item view gives its model's rows even when they are scrolled out of sight.
QStringList visibleTexts(const QWidget &screen)
{
    QStringList texts {screen.windowTitle()};
    const auto shown = [&screen](const QWidget *widget) { return widget->isVisibleTo(&screen); };
    for (const QLabel *label : screen.findChildren<QLabel *>()) {
        if (shown(label))
            texts << label->text();
    }
    for (const QAbstractButton *button : screen.findChildren<QAbstractButton *>()) {
        if (shown(button))
            texts << shownText(button->text()) << button->toolTip();
    }
    for (const QComboBox *choice : screen.findChildren<QComboBox *>()) {
        if (shown(choice))
            texts << choice->currentText();
    }
    for (const QLineEdit *field : screen.findChildren<QLineEdit *>()) {
        if (shown(field))
            texts << field->text() << field->placeholderText();
    }
    for (const QTabBar *tabs : screen.findChildren<QTabBar *>()) {
        for (int i = 0; shown(tabs) && i < tabs->count(); ++i)
            texts << tabs->tabText(i);
    }
    for (const QAbstractItemView *view : screen.findChildren<QAbstractItemView *>()) {
        const QAbstractItemModel *model = view->model();
        if (!shown(view) || !model)
            continue;
        // Capped so that a huge model does not slow the test; a text beyond row 500 is not found.
        for (int row = 0; row < std::min(model->rowCount(), 500); ++row) {
            for (int column = 0; column < model->columnCount(); ++column)
                texts << model->index(row, column).data().toString();
        }
    }
    texts.removeAll(QString());
    return texts;
}

// The height `dialog` would take on a screen `available` high. With 600 available, a dialog of 500
// and a body of 300, the rest is 200 and the room min(420, 384) = 384: content of 900 gives 584,
// content of 100 gives 300. Without a scroll area directly in the dialog its present height
// counts.
int heightOnScreen(QDialog *dialog, int available)
{
    const auto *body = dialog->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
    if (!body)
        return dialog->height();
    const QWidget *content = body->widget();
    const int natural = content->hasHeightForWidth() ? content->heightForWidth(body->width())
                                                     : content->sizeHint().height();
    // As the dialog measures its body: most of a tall screen at most, and on a small one what
    // the rest of the dialog (a part that never scrolls among it) leaves, with a margin.
    const int rest = dialog->height() - body->height();
    // The floor of 120 can push the result past `available`, which expectPersonSees() then
    // reports: a rest of 500 gives up to 620 on 600.
    const int room = std::max(std::min(available * 7 / 10, available - rest - 16), 120);
    return rest + std::min(natural, room);
}

// Screens are resized to the small size, but a dialog keeps its own and is judged by the height it
// would take there.
void expectPersonSees(QWidget &screen, const QString &name, const QStringList &texts)
{
    const QSize small(1024, 600);
    const std::string label = name.toStdString();
    auto *dialog = qobject_cast<QDialog *>(&screen);
    if (!dialog)
        screen.resize(small);
    settleLayout(screen);
    EXPECT_LE(screen.width(), small.width()) << label;
    if (dialog) {
        EXPECT_LE(heightOnScreen(dialog, small.height()), small.height()) << label;
    } else {
        EXPECT_LE(screen.height(), small.height()) << label;
        // Tells what the content needs, even where the screen was squeezed below it.
        const QSize least = screen.minimumSizeHint();
        EXPECT_LE(least.width(), small.width()) << label;
        EXPECT_LE(least.height(), small.height()) << label;
    }
    for (const QAbstractScrollArea *area : screen.findChildren<QAbstractScrollArea *>()) {
        EXPECT_FALSE(area->isVisibleTo(&screen) && area->horizontalScrollBar()->isVisibleTo(&screen))
            << label << ": " << area->metaObject()->className() << " "
            << area->objectName().toStdString() << " scrolls sideways";
    }
    const QStringList shown = visibleTexts(screen);
    for (const QString &text : texts) {
        // Part of a shown text is enough, so "30" is also found in "300".
        const bool found = std::any_of(shown.begin(), shown.end(),
            [&text](const QString &one) { return one.contains(text); });
        EXPECT_TRUE(found) << label << ": \"" << text.toStdString() << "\" is not shown";
    }
}

// The running number keeps files of earlier calls intact. The folder lives until the process ends,
// so the path stays good for the whole test.
QString fileHolding(const QByteArray &bytes)
{
    static QTemporaryDir folder;
    static int made = 0;
    const QString path = folder.filePath(QStringLiteral("picked_%1").arg(++made));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// `db` is held by reference and must outlive the Jobs returned.
Jobs jobsOn(AppDatabase &db)
{
    return Jobs(
        [&db](std::function<void()> task) {
            // A closed database still answers: the job runs elsewhere and fails.
            if (!db.post(task))
                QThreadPool::globalInstance()->start(std::move(task));
        },
        [](std::function<void()> task) { QThreadPool::globalInstance()->start(std::move(task)); },
        {},
        [&db](std::function<void()> task) {
            // `task` is passed without std::move so that it is still whole for the thread pool if
            // the database refuses it.
            if (!db.post(task, AppDatabase::Turn::aheadOfReReads))
                QThreadPool::globalInstance()->start(std::move(task));
        });
}

// Every second tap includes a double-click event, as Qt reports fast taps: a count of 3 gives
// click, double click, click. A surface that handles only presses would miss some of them.
void quickTaps(QWidget *surface, QPoint at, int count)
{
    for (int tap = 0; tap < count; ++tap) {
        if (tap % 2 == 0) {
            QTest::mouseClick(surface, Qt::LeftButton, {}, at);
            continue;
        }
        QTest::mousePress(surface, Qt::LeftButton, {}, at);
        QTest::mouseDClick(surface, Qt::LeftButton, {}, at);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, at);
    }
}
