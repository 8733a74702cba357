/*
 * Every public function here ends in askText(), which builds the dialog, runs it and returns the
 * field's text or nothing. What differs is the Submit passed in: none, one made by savedBy() from
 * a store's save, or the caller's own. A click on "Lưu" goes through onSubmit to submitWith(),
 * then to the Submit, which reports back through its SubmitAnswer; a refusal comes back as a
 * sentence for the error label.
 */
#include "ui/prompt_text.h"

#include "ui/app_dialog.h"
#include "ui/jobs.h"
#include "ui/modal_windows.h"
#include "ui/wrapped_label.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using Submit = std::function<void(QWidget *dialog, const QString &text, const SubmitAnswer &)>;

// The dialog of every form; without `submit` "Lưu" only closes it.
std::optional<QString> askText(QWidget *parent, const QString &label, const QString &title,
    const QString &initial, Submit submit, const QString &about = {})
{
    ScopedDialog<AppDialog> dialog(parent, title);
    dialog->setObjectName(QStringLiteral("promptTextDialog"));
    auto *caption = new QLabel(label);
    setTextRole(caption, TextRole::caption);
    auto *field = new QLineEdit(initial);
    caption->setBuddy(field);
    auto *error = new QLabel;
    error->setObjectName(QStringLiteral("promptError"));
    error->setWordWrap(true);
    // A refusal may quote what was typed; as plain text, something like "<b>" shows as it is
    // instead of being taken for markup.
    error->setTextFormat(Qt::PlainText);
    setTextRole(error, TextRole::error);
    error->hide();
    dialog->body()->setSpacing(4);
    if (!about.isEmpty()) {
        auto *named = wrappedLabel(about, TextRole::bodyMedium);
        named->setObjectName(QStringLiteral("promptAbout"));
        named->setTextFormat(Qt::PlainText);
        dialog->body()->addWidget(named);
        dialog->body()->addSpacing(8);
    }
    dialog->body()->addWidget(caption);
    dialog->body()->addWidget(field);
    dialog->body()->addWidget(error);
    dialog->setInitialFocus(field);

    AppDialog *shown = dialog.get();
    // The lambda holds bare pointers to the dialog and its widgets. That holds because the
    // connection below has the dialog as its context and ends with it.
    const auto onSubmit = [shown, field, error, submit] {
        if (!submit) {
            shown->accept();
            return;
        }
        // The sentence of the previous attempt goes away before the next one starts, so an old
        // refusal is not read as the answer to the new text.
        error->hide();
        shown->submitWith(
            [shown, submit, text = field->text()](
                const SubmitAnswer &answer) { submit(shown, text, answer); },
            [error](const QString &sentence) {
                error->setText(sentence);
                error->show();
            });
    };
    QObject::connect(dialog->addButton(QStringLiteral("Hủy"), ButtonVariant::text),
        &QPushButton::clicked, shown, &QDialog::reject);
    QObject::connect(dialog->addButton(QStringLiteral("Lưu"), ButtonVariant::filled),
        &QPushButton::clicked, shown, onSubmit);

    if (!dialog.exec())
        return std::nullopt;
    // The field belongs to the dialog, so its text is copied out while `dialog` is still in scope.
    return field->text();
}

} // namespace

std::optional<QString> promptText(
    QWidget *parent, const QString &label, const QString &title, const QString &initial)
{
    // The nullptr becomes an empty Submit, which onSubmit tests for before it simply accepts.
    return askText(parent, label, title, initial, nullptr);
}

namespace {

// Turns a plain save into a Submit. The result runs long after this function has returned, so it
// keeps its own copies of jobs, save and describe rather than references.
Submit savedBy(const Jobs &jobs, std::function<void(const QString &text)> save,
    std::function<QString(std::exception_ptr)> describe)
{
    return [jobs, save = std::move(save), describe = std::move(describe)](
               QWidget *dialog, const QString &text, const SubmitAnswer &answer) {
        // The work captures save and text by value, so it depends neither on the dialog nor on its
        // field while it runs.
        jobs.change(dialog, [save, text] { save(text); }, answer.succeeded,
            [answer, describe](std::exception_ptr error) {
                answer.refused(describe ? describe(error) : noticeTextFor(error));
            });
    };
}

} // namespace

std::optional<QString> promptText(QWidget *parent, const QString &label, const QString &title,
    const QString &initial, const Jobs &jobs, std::function<void(const QString &text)> save,
    std::function<QString(std::exception_ptr)> describe)
{
    return askText(parent, label, title, initial, savedBy(jobs, std::move(save), std::move(describe)));
}

std::optional<QString> promptTextAbout(QWidget *parent, const QString &about,
    const QString &label, const QString &title, const Jobs &jobs,
    std::function<void(const QString &text)> save)
{
    // The field starts empty, and with no describe given, refusals are worded by noticeTextFor().
    return askText(parent, label, title, QString(), savedBy(jobs, std::move(save), {}), about);
}

std::optional<QString> promptText(QWidget *parent, const QString &label, const QString &title,
    const QString &initial, Submit submit)
{
    return askText(parent, label, title, initial, std::move(submit));
}
