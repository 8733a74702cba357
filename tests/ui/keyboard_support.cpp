/*
 * Drives a Qt program's windows with simulated keys for tests, and measures what the keyboard
 * focus changes on screen. Each key looks up its target window afresh, since the key before it may
 * have opened or closed a dialog. Focus is measured by grabbing a widget twice, without and with
 * it, and comparing the pictures pixel by pixel. LeftOpen polls on a timer for popups and modal
 * dialogs, so it also works while one of them runs its own event loop.
 */
#include "keyboard_support.h"

#include "support/wait_for.h"
#include "ui/screenshot.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

// Visibly different: the three channels together apart by more than a faint shade.
bool differs(QRgb a, QRgb b)
{
    // The sum must exceed 96: a difference of 32 in each channel adds up to 96 and does not count,
    // 33 adds up to 99 and does. Alpha is ignored.
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
        + std::abs(qBlue(a) - qBlue(b))
        > 96;
}

QWindow *activeWindowHandle()
{
    // A modal dialog comes first because it blocks input to the windows behind it.
    QWidget *active = QApplication::activeModalWidget();
    if (!active)
        active = QApplication::activeWindow();
    // A person's first key goes to the program's window even when nothing activated it yet.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (active)
            break;
        if (top->isVisible() && top->inherits("QMainWindow")) {
            top->activateWindow();
            if (QTest::qWaitForWindowActive(top))
                active = top;
        }
    }
    return active ? active->windowHandle() : nullptr;
}

} // namespace

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWindow *window = activeWindowHandle();
    if (!window)
        throw std::runtime_error("no active window takes the key");
    QTest::keyClick(window, key, modifiers);
}

void holdKey(Qt::Key key, int repeats, std::function<void()> then)
{
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ")
        : key == Qt::Key_Return || key == Qt::Key_Enter ? QStringLiteral("\r")
                                                         : QString();
    // With no active window the event is dropped, not reported by a throw: an exception must not
    // pass from a timer's slot through Qt's event loop.
    const auto send = [key, text](QEvent::Type type, bool repeated) {
        if (QWindow *window = activeWindowHandle())
            qt_handleKeyEvent(window, type, key, Qt::NoModifier, text, repeated);
    };
    // The repeats come from the event loop that turns while the key is down, which is that of
    // a dialog the press opened, one at each turn of a timer: a repeat that opens a dialog in
    // turn does not hold back the ones after it.
    auto left = std::make_shared<int>(repeats);
    auto *repeat = new QTimer(qApp);
    repeat->setInterval(40);
    QObject::connect(repeat, &QTimer::timeout, repeat, [repeat, left, send, then] {
        // With 5 repeats, ticks 1 to 5 each send a release and a press, and tick 6 sends the final
        // release, about 240 ms after the start.
        if ((*left)-- > 0) {
            send(QEvent::KeyRelease, true);
            send(QEvent::KeyPress, true);
            return;
        }
        // Stopped before the release, since the release or `then` may turn a nested event loop in
        // which the timer would fire again.
        repeat->stop();
        repeat->deleteLater();
        send(QEvent::KeyRelease, false);
        if (then)
            then();
    });
    QPointer<QTimer> running(repeat);
    // Started before the press, whose send does not return while a dialog it opened runs exec();
    // only a timer already running can deliver the repeats there.
    repeat->start();
    send(QEvent::KeyPress, false);
    if (!waitFor([running] { return !running || !running->isActive(); }))
        throw std::runtime_error("the held key was never let go");
}

void typeOnKeyboard(const QString &text)
{
    for (const QChar c : text) {
        QWindow *window = activeWindowHandle();
        if (!window)
            throw std::runtime_error("no active window takes the key");
        QTest::keyClick(window, c.toLatin1());
    }
}

bool FocusChange::isRing() const
{
    const int w = size.width();
    const int h = size.height();
    // A 100x40 widget needs 140 changed pixels, half its outline of 280, spread over at least
    // 80x32.
    return pixels >= w + h && spread.width() >= w * 8 / 10 && spread.height() >= h * 8 / 10;
}

std::string FocusChange::describe() const
{
    return QStringLiteral("%1 pixels changed over %2x%3 at %4,%5 of a %6x%7 widget")
        .arg(pixels)
        .arg(spread.width())
        .arg(spread.height())
        .arg(spread.x())
        .arg(spread.y())
        .arg(size.width())
        .arg(size.height())
        .toStdString();
}

QImage pictureOf(QWidget *widget)
{
    QImage canvas(widget->size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawPixmap(0, 0, widget->grab());
    return canvas;
}

FocusChange changeBetween(const QImage &before, const QImage &after)
{
    FocusChange change;
    change.size = before.size();
    for (int y = 0; y < std::min(before.height(), after.height()); ++y) {
        for (int x = 0; x < std::min(before.width(), after.width()); ++x) {
            if (differs(before.pixel(x, y), after.pixel(x, y))) {
                ++change.pixels;
                change.spread |= QRect(x, y, 1, 1);
            }
        }
    }
    return change;
}

FocusChange focusChangeOf(QWidget *widget)
{
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    waitFor([widget] { return !widget->hasFocus(); });
    QCoreApplication::processEvents();
    const QImage without = pictureOf(widget);
    // The reason matters: a style may draw its focus mark only when the focus came from the
    // keyboard.
    widget->setFocus(Qt::TabFocusReason);
    if (!waitFor([widget] { return widget->hasFocus(); }))
        return {};
    QCoreApplication::processEvents();
    return changeBetween(without, pictureOf(widget));
}

void keepPicture(QWidget *window, const QString &name)
{
    if (!qEnvironmentVariableIsSet("KORVANE_SCREENSHOT_DIR"))
        return;
    const QDir dir(qEnvironmentVariable("KORVANE_SCREENSHOT_DIR"));
    dir.mkpath(QStringLiteral("."));
    QCoreApplication::processEvents();
    saveScreenshot(window, dir.filePath(name + QStringLiteral(".png")));
}

LeftOpen::LeftOpen()
{
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] { closeNow(); });
}

void LeftOpen::closeAllBut(std::function<bool(const QWidget *)> keep)
{
    keep_ = std::move(keep);
    closeNow();
    timer_.start();
}

void LeftOpen::closeNow()
{
    // One call closes at most the topmost popup or dialog; those beneath it wait for the next
    // ticks, 20 ms apart.
    QWidget *top = QApplication::activePopupWidget();
    if (!top)
        top = QApplication::activeModalWidget();
    if (!top || (keep_ && keep_(top)))
        return;
    // The name is taken before closing, which may delete the widget.
    QString name = QString::fromLatin1(top->metaObject()->className());
    if (!top->windowTitle().isEmpty())
        name += QStringLiteral(" \"") + top->windowTitle() + u'"';
    names_.append(name);
    if (auto *dialog = qobject_cast<QDialog *>(top))
        dialog->done(QDialog::Rejected);
    else
        top->close();
}
