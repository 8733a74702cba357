#include "ui/keyboard_behaviour.h"

#include "ui/app_dialog.h"
#include "ui/field_refusals.h"
#include "ui/focus_owner.h"
#include "ui/number_field.h"
#include "ui/press_guard.h"
#include "ui/row_list.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QWheelEvent>

#include <cstdlib>
#include <utility>

namespace {

bool isEnter(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && !(key->modifiers() & ~Qt::KeypadModifier);
}

// A list (a choice, a calendar, the cart's lines) and a text of several lines use Enter
// themselves.
bool keepsEnter(const QWidget *widget)
{
    return qobject_cast<const QAbstractItemView *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTextEdit *>(widget);
}

// A key that presses, adds or confirms something where it lands (a button, a card of the
// grid, an action of a cart line), as opposed to one that moves the focus or types.
bool acts(const QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
    case Qt::Key_Plus:
    case Qt::Key_Minus:
    case Qt::Key_Delete:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

// An arrow on a choice of a group where one is chosen at a time moves the choice with the
// focus: a press that chooses, held as long as any other.
bool movesChoice(const QWidget *widget, const QKeyEvent *key)
{
    const int code = key->key();
    if (code != Qt::Key_Left && code != Qt::Key_Right && code != Qt::Key_Up && code != Qt::Key_Down)
        return false;
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    if (!button || !button->isCheckable())
        return false;
    return button->autoExclusive() || (button->group() && button->group()->exclusive());
}

// A key on a closed drop-down that chooses another of its entries: the arrows and page keys
// step through them, Home and End go to the ends, and on one that is not typed into a letter
// goes to the next entry starting with it. Each is a choice, which a setting may save at once.
// (An open drop-down's list has the keys itself, and only moves its highlight.)
bool stepsDropDown(const QWidget *widget, const QKeyEvent *key)
{
    const auto *box = qobject_cast<const QComboBox *>(widget);
    if (!box)
        return false;
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return !box->isEditable() && !key->text().isEmpty() && key->text().front().isPrint();
    }
}

// Escape closes the nearest open thing first: while a drop-down's list or a menu is open, it is
// theirs, and no shortcut of the window under them (the screen's way back) takes it as well.
bool belongsToAnOpenPopup(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Escape && QApplication::activePopupWidget();
}

// Whether `key` only edits the text of `widget`: a held key keeps typing there (spaces, a run of
// deletions, new lines of a text of several lines), while Enter in a one-line field confirms.
bool editsText(const QWidget *widget, const QKeyEvent *key)
{
    if (qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTextEdit *>(widget))
        return true;
    const bool oneLine
        = qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
    return oneLine && key->key() != Qt::Key_Enter && key->key() != Qt::Key_Return
        && key->key() != Qt::Key_Escape;
}

// The program's one rule for a key held down: one press is one act. The window system repeats
// a held key (a heavy finger, a sticky key) about 25 times a second after half a second; those
// repeats never press, add or confirm anything, and no repeat of a key at all reaches a dialog,
// picker or menu shown (or closed) since the key went down: the press was aimed at what was on
// the screen then. Judged before anything else sees the key, shortcuts included.
class HeldKeys
{
public:
    // True when the key event to `widget` (a press, or the question whether a shortcut takes it)
    // is to act on nothing.
    bool drops(const QWidget *widget, const QKeyEvent *key)
    {
        if (!repeats(key)) {
            held_ = key->key();
            changesAtPress_ = PressGuard::windowChanges();
            return false;
        }
        if (key->key() != held_ || changesAtPress_ != PressGuard::windowChanges())
            return true;
        return (acts(key) && !editsText(widget, key)) || movesChoice(widget, key)
            || stepsDropDown(widget, key);
    }

    void setPairsReleaseAndPress(bool paired) { pairsReleaseAndPress_ = paired; }

    void noteRelease(const QKeyEvent *key)
    {
        released_ = key->key();
        releasedAt_ = key->timestamp();
    }

private:
    // Whether the press is the window system's repeat of a held key. The X11 server repeats a
    // held key as a release and a press of the same moment, which Qt marks as a repeat only when
    // the press has reached it by the time it reads the release (often not, on a busy machine):
    // there, a press of the key let go at that very moment is a repeat too.
    bool repeats(const QKeyEvent *key) const
    {
        return key->isAutoRepeat()
            || (pairsReleaseAndPress_ && key->key() == released_ && key->timestamp() != 0
                && key->timestamp() == releasedAt_);
    }

    bool pairsReleaseAndPress_ = QGuiApplication::platformName() == QLatin1String("xcb");
    int held_ = 0;
    quint64 changesAtPress_ = 0;
    int released_ = 0;
    quint64 releasedAt_ = 0;
};

// The mouse wheel over a closed drop-down. Scrolling a page passes the pointer over the boxes on
// it, and a box turned by that would change a choice (and a setting saved on each choice) that
// nobody meant to touch. So a box takes the wheel only while it has the keyboard, and then steps
// once per notch of the wheel, however finely the wheel reports its turn: a setting saved on each
// choice is saved once per step the person turned. A box without the keyboard leaves the wheel
// to what holds it (the page, the dialog), which scrolls. Toolkit boxes would take the keyboard
// from the wheel itself; here they take it by a click or Tab only.
class DropDownWheel
{
public:
    static void polish(QWidget *widget)
    {
        auto *box = qobject_cast<QComboBox *>(widget);
        if (box && box->focusPolicy() == Qt::WheelFocus)
            box->setFocusPolicy(Qt::StrongFocus);
    }

    // True when the wheel event to `widget` is not for it: it then goes on to its parents, or
    // stops there.
    bool handles(QWidget *widget, QWheelEvent *wheel)
    {
        auto *box = qobject_cast<QComboBox *>(widget);
        if (!box || stepping_ || box->view()->isVisible())
            return false;
        if (!hasTheKeyboard(box)) {
            wheel->ignore();
            return true;
        }
        if (box != turned_)
            turn_ = 0;
        turned_ = box;
        turn_ += wheel->angleDelta().y();
        wheel->accept();
        const int notches = turn_ / notch;
        turn_ -= notches * notch;
        stepping_ = true;
        for (int step = 0; step < std::abs(notches) && turned_; ++step) {
            QWheelEvent one(wheel->position(), wheel->globalPosition(), QPoint(),
                QPoint(0, notches > 0 ? notch : -notch), wheel->buttons(), wheel->modifiers(),
                Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(box, &one);
        }
        stepping_ = false;
        return true;
    }

private:
    static constexpr int notch = 120;

    static bool hasTheKeyboard(const QComboBox *box)
    {
        const QWidget *focus = QApplication::focusWidget();
        return focus && (focus == box || box->isAncestorOf(focus));
    }

    QPointer<QComboBox> turned_;
    int turn_ = 0;
    bool stepping_ = false;
};

bool hasSomethingToScroll(const QAbstractScrollArea *area)
{
    return area->isVisible() && area->verticalScrollBar()->maximum() > 0;
}

// Whether `area` lies inside another scrolled part of its window that has something to scroll:
// a table in a page, which scrolls with the page.
bool insideAScrollingPart(const QAbstractScrollArea *area)
{
    for (const QWidget *w = area->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (const auto *outer = qobject_cast<const QAbstractScrollArea *>(w);
            outer && hasSomethingToScroll(outer))
            return true;
    }
    return false;
}

// The scrolled part of `window` that the page keys move: the one holding the focus, else the
// page a person sees, the outermost one that shows the most of itself (a table below the fold
// of a page is large, and out of sight); none when nothing there has anything to scroll.
QAbstractScrollArea *scrolledPartOf(QWidget *window)
{
    for (QWidget *w = window->focusWidget(); w && w != window; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w); area && hasSomethingToScroll(area))
            return area;
    }
    QAbstractScrollArea *largest = nullptr;
    qint64 largestSize = 0;
    for (QAbstractScrollArea *area : window->findChildren<QAbstractScrollArea *>()) {
        if (area->window() != window || !hasSomethingToScroll(area) || insideAScrollingPart(area))
            continue;
        const QRect shown = area->visibleRegion().boundingRect();
        const qint64 size = qint64(shown.width()) * shown.height();
        if (size > largestSize) {
            largest = area;
            largestSize = size;
        }
    }
    return largest;
}

// Page Up, Page Down, Home and End that no control took (the focus on a tab bar, a chip or a
// button outside the scrolled part of a screen) scroll the screen, so every screen taller than
// its window reads by keyboard. True when it did.
bool scrollsWindow(QWidget *window, const QKeyEvent *key)
{
    const int code = key->key();
    if ((code != Qt::Key_PageUp && code != Qt::Key_PageDown && code != Qt::Key_Home
            && code != Qt::Key_End)
        || (key->modifiers() & ~(Qt::KeypadModifier | Qt::ControlModifier)))
        return false;
    QAbstractScrollArea *part = scrolledPartOf(window);
    if (!part)
        return false;
    QScrollBar *bar = part->verticalScrollBar();
    switch (code) {
    case Qt::Key_PageUp:
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Home:
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    default:
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        break;
    }
    return true;
}

class KeyboardFilter : public QObject
{
public:
    using QObject::QObject;

    static KeyboardFilter *instance;

    QList<std::pair<QPointer<QWidget>, QPointer<QAbstractButton>>> enterActions;
    // The control the person last moved the focus to with the keyboard.
    QPointer<QWidget> keyChosen;
    // A key that moves the focus (Tab, an arrow) was pressed on `keyMovedFrom`: in a window that
    // is not active, Qt moves the focus without a focus event, so where it went is read later.
    QPointer<QWidget> keyMovedFrom;
    HeldKeys heldKeys;
    DropDownWheel dropDownWheel;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            // A shortcut asks the focused control first: taken here, it is not triggered, and
            // the key comes back as a press that is dropped in turn.
            if (heldKeys.drops(widget, static_cast<QKeyEvent *>(event))
                || (event->type() == QEvent::ShortcutOverride
                    && belongsToAnOpenPopup(static_cast<QKeyEvent *>(event)))) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyRelease:
            heldKeys.noteRelease(static_cast<QKeyEvent *>(event));
            break;
        case QEvent::Polish:
            DropDownWheel::polish(widget);
            break;
        case QEvent::Wheel:
            if (dropDownWheel.handles(widget, static_cast<QWheelEvent *>(event)))
                return true;
            break;
        default:
            break;
        }
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
            FocusOwner::personActed(widget->window());
            if (event->type() != QEvent::KeyPress) {
                keyChosen = nullptr;
                keyMovedFrom = nullptr;
            } else if (movesFocus(static_cast<QKeyEvent *>(event)->key())
                && widget == widget->window()->focusWidget()) {
                keyMovedFrom = widget;
            }
            break;
        case QEvent::FocusIn:
            noteFocusIn(widget, static_cast<QFocusEvent *>(event)->reason());
            break;
        case QEvent::Show:
            FocusOwner::widgetShown(widget);
            break;
        default:
            break;
        }
        // A click acts on the row it pressed, in every list.
        if (rowPressLeavesItsRow(widget, event))
            return true;
        FieldRefusals::noteEvent(widget, event);
        if (auto *dialog = qobject_cast<AppDialog *>(widget->window()))
            dialog->noteEvent(widget, event);
        if (event->type() != QEvent::KeyPress)
            return false;
        // A key every control it passed left reaches the window last.
        if (widget->isWindow() && scrollsWindow(widget, static_cast<QKeyEvent *>(event)))
            return true;
        if (!isEnter(static_cast<QKeyEvent *>(event)))
            return false;
        // A key a control leaves goes on to its parents, and passes here again on each: only
        // the control it was sent to is asked.
        const QWidget *focus = QApplication::focusWidget();
        if (focus && focus != widget && widget->isAncestorOf(focus))
            return false;
        return answerEnter(widget);
    }

private:
    static bool movesFocus(int key)
    {
        return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Left
            || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    }

    void noteFocusIn(QWidget *widget, Qt::FocusReason reason)
    {
        keyMovedFrom = nullptr;
        switch (reason) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
            keyChosen = widget;
            break;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            // The window back from a dialog or a menu: the focus returns where it was.
            if (keyChosen != widget)
                keyChosen = nullptr;
            break;
        default:
            keyChosen = nullptr;
            break;
        }
    }

    static bool answerEnter(QWidget *target)
    {
        if (keepsEnter(target))
            return false;
        // An amount that reads two ways says so at Enter, whatever Enter then presses: the
        // action it refuses is often disabled, and the person would otherwise see nothing.
        if (auto *field = qobject_cast<NumberField *>(target->parentWidget()))
            field->explainIfUnclear();
        QAbstractButton *action = enterActionFor(target);
        if (auto *dialog = qobject_cast<AppDialog *>(target->window()))
            return dialog->answerEnter(target, action);
        if (action) {
            if (action->isEnabled())
                action->click();
            return true;
        }
        auto *button = qobject_cast<QAbstractButton *>(target);
        if (!button || !button->isEnabled())
            return false;
        // The buttons of the toolkit's own dialogs (a message box) answer Enter themselves.
        if (const auto *push = qobject_cast<QPushButton *>(button); push && push->autoDefault())
            return false;
        button->click();
        return true;
    }
};

KeyboardFilter *KeyboardFilter::instance = nullptr;

KeyboardFilter &filter()
{
    if (!KeyboardFilter::instance) {
        KeyboardFilter::instance = new KeyboardFilter(qApp);
        qApp->installEventFilter(KeyboardFilter::instance);
        PressGuard::windowChanges(); // counted from now on
    }
    return *KeyboardFilter::instance;
}

} // namespace

void installKeyboardBehaviour(QApplication &)
{
    filter();
}

void setEnterAction(QWidget *area, QAbstractButton *action)
{
    auto &actions = filter().enterActions;
    actions.removeIf([area](const auto &entry) { return !entry.first || entry.first == area; });
    actions.append({area, action});
}

QAbstractButton *enterActionFor(const QWidget *focused)
{
    const auto &actions = filter().enterActions;
    // The nearest area holding the control names the action.
    for (const QWidget *widget = focused; widget; widget = widget->parentWidget()) {
        for (const auto &[area, action] : actions) {
            if (area == widget)
                return action;
        }
        if (widget->isWindow())
            break;
    }
    return nullptr;
}

void setRepeatsComeAsReleaseAndPress(bool paired)
{
    filter().heldKeys.setPairsReleaseAndPress(paired);
}

bool chosenByKeys(const QWidget *widget)
{
    if (!widget)
        return false;
    const KeyboardFilter &keys = filter();
    if (keys.keyChosen == widget)
        return true;
    // Moved there by a key in a window that got no focus event for it.
    const QWidget *from = keys.keyMovedFrom;
    return from && from != widget && from->window() == widget->window()
        && widget->window()->focusWidget() == widget;
}
