#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <optional>

class Jobs;
class QWidget;
struct SubmitAnswer;

// Asks for one line of text in a modal dialog titled `title`, with one field captioned `label`
// and filled with `initial`. "Lưu" or Enter returns the text exactly as typed (not trimmed, may be
// empty: each caller checks it); "Hủy", Escape or closing the window return none.
std::optional<QString> promptText(
    QWidget *parent, const QString &label, const QString &title, const QString &initial = {});

// The same for a text that a store saves: "Lưu" or Enter runs `save` with the text as typed on
// the database lane of `jobs`, and the dialog closes only once it succeeded, returning that
// text. A refusal of the store shows under the field (as `describe` words it; by default the
// AppException's own message) and the dialog stays open with the text typed.
std::optional<QString> promptText(QWidget *parent, const QString &label, const QString &title,
    const QString &initial, const Jobs &jobs, std::function<void(const QString &text)> save,
    std::function<QString(std::exception_ptr)> describe = {});

// The same for a text that changes one thing named by `about` (a sentence shown above the
// field: what the answer changes, so that the person sees it is the one they chose).
std::optional<QString> promptTextAbout(QWidget *parent, const QString &about,
    const QString &label, const QString &title, const Jobs &jobs,
    std::function<void(const QString &text)> save);

// The same for a save of several steps (a read, a choice over the dialog, an approval): "Lưu" or
// Enter hands the text as typed to `submit` with the open dialog, which starts the save and
// answers through `answer` (AppDialog::submitWith). The dialog closes once it succeeded,
// returning the text; a refusal shows under the field and the dialog stays open.
std::optional<QString> promptText(QWidget *parent, const QString &label, const QString &title,
    const QString &initial,
    std::function<void(QWidget *dialog, const QString &text, const SubmitAnswer &answer)> submit);
