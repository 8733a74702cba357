#pragma once

#include "ui/style_roles.h"

#include "ui/jobs.h"

#include <QDialog>

#include <exception>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;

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
// it keeps its top edge and moves up only as far as its bottom edge needs. No action is a
// default button, so Enter in a field never closes the dialog by accident.
class AppDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AppDialog(QWidget *parent, const QString &headline = {}, int width = 400);

    // The layout of the scrollable body, where the dialog's content goes.
    QVBoxLayout *body() const { return bodyLayout_; }
    // Adds a button to the action row, after the ones added before.
    QPushButton *addButton(const QString &text, ButtonVariant variant);
    // Enter in any field of the dialog presses `button` (the form's primary action).
    void makeDefault(QPushButton *button);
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

    void setVisible(bool visible) override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setSubmitting(bool submitting);
    QRect screenRoom() const;
    int frameExtra() const;
    // The most height the body may take: the screen's room less everything else of the dialog.
    int bodyRoom() const;
    void keepOnScreen();

    QVBoxLayout *bodyLayout_;
    QHBoxLayout *actions_;
    QLabel *title_ = nullptr;
    QWidget *initialFocus_ = nullptr;
    // The person has pressed a key, a button or the wheel in the dialog since it was shown.
    bool touched_ = false;
    bool submitting_ = false;
};
