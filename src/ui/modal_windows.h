#pragma once

#include <QDialog>
#include <QPointer>

#include <utility>

// A modal dialog for a helper that opens it and waits for the answer. The dialog is made on
// the heap under its parent screen. On the stack it would be deleted twice when the screen
// goes away while it is open (a lock or a redirect removes screens): once by the screen, as its
// child, and again when the helper returns. Here the screen takes the dialog along, exec()
// counts that as cancelled, and the destructor deletes only a dialog that is still there.
template<class Dialog> class ScopedDialog
{
public:
    template<class... Args>
    explicit ScopedDialog(Args &&...args)
        : dialog_(new Dialog(std::forward<Args>(args)...))
    { }
    ~ScopedDialog() { delete dialog_.data(); }
    ScopedDialog(const ScopedDialog &) = delete;
    ScopedDialog &operator=(const ScopedDialog &) = delete;

    // Runs the dialog modally. True only when it was accepted and is still there to be read;
    // false when it was dismissed or went away with its parent meanwhile.
    bool exec() { return dialog_->exec() == QDialog::Accepted && dialog_; }

    Dialog *get() const { return dialog_.data(); }
    Dialog *operator->() const { return dialog_.data(); }

private:
    QPointer<Dialog> dialog_;
};

// Closes, innermost first, every open dialog and menu (any window opened over the screens:
// dialogs, popups, modal and other secondary windows) that `owner` or one of its children
// opened, or all of the application's when `owner` is null. A dialog closes as rejected, even
// one that refuses Escape while it works. Returns how many of the closed windows were modal
// or popups, each of which may still have its own event loop to leave.
int closeDialogsAndMenus(const QWidget *owner = nullptr);
