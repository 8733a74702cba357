#pragma once

#include "ui/style_roles.h"

#include "ui/jobs.h"
#include "ui/keyboard_behaviour.h"
#include "ui/stored_values.h"

#include <QAbstractButton>
#include <QDialog>
#include <QList>
#include <QPointer>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class WaitingLine;

// How a save that takes more than one job answers the dialog it runs for (AppDialog::submitWith):
// exactly one of the two is called, on the UI thread. `refused` takes the sentence to show; an
// empty one shows nothing (a step the person cancelled, such as an approval not given).
struct SubmitAnswer
{
    std::function<void()> succeeded;
    std::function<void(const QString &sentence)> refused;
};

// The frame every dialog of the program shares: an optional headline, a scrollable body and a
// row of actions aligned to the end. The dialog has a fixed width; its height follows the body
// as it changes, up to what the screen holds beside the headline and the actions, beyond which
// the body scrolls. The dialog stays inside the screen whatever its content does: until the
// person first touches it, it stays centred over its window as content arrives; afterwards
// it keeps its top edge and moves up only as far as its bottom edge needs.
//
// The dialog says what Enter does (the program's one Enter policy, keyboard_behaviour, asks
// it), so no dialog sets it up on its own: Enter (or the keypad's)
// in a field, on a check box, or on a button that holds the focus because it was tapped (or
// was given it as the dialog opened) presses the dialog's main action, which runs its checks (a
// refusal shows and the dialog stays open with everything typed); with the main action disabled
// it does nothing. So Enter never cancels by accident and a tapped chip never takes it. A chip
// that fills something in (a quick note, an amount; not a checkable one of a choice) takes no
// focus from a tap: the field keeps it, and what is typed next goes on there. Enter
// on a button the person reached with the keyboard (Tab, arrows) presses that button, as Space
// does, and so does Enter on any focused button of a dialog without a main action (a choice
// among buttons). Widgets that use Enter themselves (a list, a calendar, a text of several
// lines) keep it. A dialog whose only controls are its actions (a question) opens with the focus
// on the main action, so the ring shows what Enter does.
//
// Its keyboard focus has the owner a screen has (FocusOwner): the focused button a running
// submission disables keeps the focus, and gets it back once enabled again.
//
// A refusal the dialog shows (a label of the error role in the body) is brought into view as it
// appears and after each press of the main action, even when the body has scrolled away from it.
// It goes as soon as the person changes a field's text, as on every form (FieldRefusals).
class AppDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AppDialog(QWidget *parent, const QString &headline = {}, int width = 400);

    // The layout of the scrollable body, where the dialog's content goes.
    QVBoxLayout *body() const { return bodyLayout_; }
    // The part above the body that never scrolls away, for what the person must see whatever
    // the body shows (the amount being paid while a refusal is brought into view below).
    QVBoxLayout *pinned() const { return pinnedLayout_; }
    // Adds a button to the action row, after the ones added before. The one added as
    // ButtonVariant::filled is the dialog's main action (see setMainAction).
    QPushButton *addButton(const QString &text, ButtonVariant variant);
    // Makes `button` the action that Enter presses, in place of the filled one of the row.
    void setMainAction(QAbstractButton *button) { mainAction_ = button; }
    // Enter with the focus in `area` (a field, or a part of the dialog holding several) presses
    // `button` instead of the main action: a section that adds rows one by one adds the row and
    // the dialog stays open for the next.
    void setEnterAction(QWidget *area, QAbstractButton *button) { ::setEnterAction(area, button); }
    // The widget that has the keyboard focus when the dialog opens, with the caret where it was
    // (a field's text is not selected).
    void setInitialFocus(QWidget *widget) { initialFocus_ = widget; }
    // Makes `list` the dialog's choice: rows a finger can hit, at most `visibleRows` of them
    // before it scrolls, the first one current and focused. A click or Enter on a row accepts
    // the dialog; the one action, "Hủy", rejects it.
    void offerChoices(QListWidget *list, int visibleRows);

    // Saves what the dialog holds with `job` on the database lane of `jobs` and closes the dialog
    // (accepted) only once that succeeded. While it runs, the action buttons are disabled,
    // Escape does nothing and a second submission is ignored. A refusal goes to `showRefusal`
    // as the sentence to show (under the field it concerns) and the dialog stays open with
    // everything typed. `describe` turns the failure into that sentence; by default an
    // AppException's own message (noticeTextFor).
    void submitThrough(const Jobs &jobs, std::function<void()> job,
        std::function<void(const QString &sentence)> showRefusal,
        std::function<QString(std::exception_ptr)> describe = {});
    // The general form of submitThrough, for a save of several steps (a read, a choice, an
    // approval asked between two tries): `start` begins it and answers through the SubmitAnswer
    // it gets. The dialog waits as above meanwhile; `succeeded` closes it (accepted), `refused`
    // hands a non-empty sentence to `showRefusal` and keeps the dialog open with everything
    // typed. An answer that comes after the dialog is gone does nothing.
    void submitWith(std::function<void(const SubmitAnswer &answer)> start,
        std::function<void(const QString &sentence)> showRefusal);
    // The end of a submit whose values passed their checks, for the dialogs that can also be
    // used only to collect values: given no `save` (or no jobs to run it on) it accepts at once;
    // otherwise it runs `save(value)` as submitThrough does.
    template<class Save, class Value>
    void saveOrAccept(const std::optional<Jobs> &jobs, const Save &save, Value value,
        std::function<void(const QString &sentence)> showRefusal,
        std::function<QString(std::exception_ptr)> describe = {})
    {
        if (!save || !jobs) {
            accept();
            return;
        }
        submitThrough(*jobs, [save, value = std::move(value)] { save(value); },
            std::move(showRefusal), std::move(describe));
    }
    bool isSubmitting() const { return submitting_; }
    // Makes the dialog one that collects a record (a person, a stock movement, an entry of the
    // money book, an item of the menu, a form of settings): left with input the person typed and
    // has not saved, by Escape, the title bar's close or a cancel button, it first asks
    // `question` (confirmDiscard), which opens on staying. A dialog the person has not touched,
    // or whose fields hold only what it opened with, closes at once. What counts is what the
    // fields show (texts, choices, boxes ticked, rows added), a secret typed (a PIN, a password)
    // aside: it is typed again in a moment.
    void askBeforeDiscardingInput(const QString &question
        = QStringLiteral("Những gì vừa nhập chưa được lưu. Đóng và bỏ các thay đổi này?"));
    // Whether the dialog asks before it is left (askBeforeDiscardingInput) and holds input the
    // person typed since it opened.
    bool holdsUnsavedInput() const { return opened_ && input_ && input_->differ(); }
    // The line shown above the actions while a submission has waited a moment for its answer;
    // its sentence can be made to name what is awaited.
    WaitingLine *waitingLine() const { return waiting_; }

    void setVisible(bool visible) override;
    void reject() override;

    // What Enter does with the focus on `focused`, a control of the dialog, when `areaAction`
    // is the action named for its area (none: the main action): true when the dialog took the
    // key. Asked by the program's Enter policy only.
    bool answerEnter(QWidget *focused, QAbstractButton *areaAction);
    // An event on its way to `widget`, a part of the dialog (the program's input watch hands
    // it over): notes that the person touched the dialog, readies a button added late, brings
    // a refusal or a field being typed in into view.
    void noteEvent(QWidget *widget, QEvent *event);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setSubmitting(bool submitting);
    QRect screenRoom() const;
    int frameExtra() const;
    // The most height the body may take: the screen's room less everything else of the dialog.
    int bodyRoom() const;
    void keepOnScreen();
    // Without a control named for it, the focus the dialog opens with: the main action when Tab
    // would reach the row of actions first.
    void focusMainActionOfAQuestion();
    // Scrolls the body to the first refusal it shows, once the layout has placed it.
    void revealRefusalLater();
    void revealRefusal();
    // Scrolls the body so `widget`, a part of it, shows whole.
    void showWhole(QWidget *widget);

    QVBoxLayout *bodyLayout_;
    QVBoxLayout *pinnedLayout_;
    QScrollArea *scroll_ = nullptr;
    QHBoxLayout *actions_;
    QLabel *title_ = nullptr;
    WaitingLine *waiting_ = nullptr;
    QWidget *initialFocus_ = nullptr;
    QPointer<QAbstractButton> mainAction_;
    // Gives the keyboard to the nearest window still shown as the dialog closes, when no other
    // window of the program has it.
    void handBackKeyboard();
    bool opened_ = false;
    // The person has pressed a key, a button or the wheel in the dialog since it was shown.
    bool touched_ = false;
    bool submitting_ = false;
    // What the fields held as the person first touched the dialog, for a dialog that asks
    // before its input is thrown away; none for one that does not.
    std::optional<StoredValues> input_;
    QString discardQuestion_;
    bool askingToDiscard_ = false;
};
