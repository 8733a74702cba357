/*
 * Shows a recovery code in a dialog that closes as accepted only after a checkbox is ticked, with
 * printing and copying offered beside it. The label holds the code broken into lines by
 * recoveryCodeLines(), while code_ keeps it unbroken for the clipboard and the printer. Printing
 * goes through the function the caller passed in, and its failures become notices over the dialog,
 * which stays open for the code to be written down.
 */
#include "ui/recovery_code_dialog.h"

#include "domain/app_exception.h"
#include "ui/modal_windows.h"
#include "ui/notice_host.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString titleFor(RecoveryKind kind)
{
    return kind == RecoveryKind::owner ? QStringLiteral("Mã khôi phục của Chủ")
                                       : QStringLiteral("Mã khôi phục sao lưu");
}

QString instructionFor(RecoveryKind kind)
{
    // Anything other than owner gets the backup wording, here and in titleFor(), so a new kind
    // needs a branch in both.
    if (kind == RecoveryKind::owner)
        return QStringLiteral(
            "Hãy VIẾT mã này ra giấy và cất nơi an toàn. Nếu quên PIN của Chủ, đây là cách duy "
            "nhất để đặt lại. Mã chỉ hiện một lần và chỉ dùng được một lần; ai có mã này đều đặt "
            "lại được PIN của Chủ.");
    return QStringLiteral(
        "Hãy IN hoặc VIẾT mã này ra giấy và cất nơi an toàn (KHÔNG để chung với ổ USB sao lưu). "
        "Nếu quên mật khẩu sao lưu, đây là cách duy nhất để mở các bản sao. Mã chỉ hiện một lần; "
        "mất cả mật khẩu lẫn mã này thì các bản sao không thể mở lại.");
}

} // namespace

QString recoveryCodeLines(const QString &code, const QFontMetrics &metrics, double width)
{
    const QStringList groups = code.split(u'-');
    for (qsizetype lineCount = 1; lineCount <= groups.size(); ++lineCount) {
        // Rounded up, so that no more than lineCount lines come out. Six groups on two lines give
        // (6 + 1) / 2 = 3 each; seven give (7 + 1) / 2 = 4, so four and three. As lineCount never
        // exceeds the number of groups, this is at least 1 and the loop below always advances.
        const qsizetype perLine = (groups.size() + lineCount - 1) / lineCount;
        QStringList lines;
        for (qsizetype first = 0; first < groups.size(); first += perLine)
            lines << groups.mid(first, perLine).join(u'-');
        const QString text = lines.join(QStringLiteral("-\n"));
        bool fits = true;
        // Splitting the joined text again measures each line together with its closing hyphen.
        for (const QString &line : text.split(u'\n'))
            fits = fits && metrics.horizontalAdvance(line) <= width;
        if (fits)
            return text;
    }
    // Reached when even a single group is wider than `width`: one group to a line, running over
    // rather than broken.
    return groups.join(QStringLiteral("-\n"));
}

const QString RecoveryCodeDialog::kPrintFailedText
    = QStringLiteral("Không mở được hộp thoại in. Hãy viết mã ra giấy.");

RecoveryCodeDialog::RecoveryCodeDialog(
    QWidget *parent, const QString &code, RecoveryKind kind, PrintRecoverySheet print)
    : AppDialog(parent, titleFor(kind), 460)
    , code_(code)
    , kind_(kind)
    , print_(std::move(print))
{
    setObjectName(QStringLiteral("recoveryCodeDialog"));
    setWindowFlag(Qt::WindowCloseButtonHint, false);

    auto *instruction = new QLabel(instructionFor(kind));
    instruction->setWordWrap(true);
    instruction->setTextFormat(Qt::PlainText);
    body()->addWidget(instruction);

    auto *codeLabel = new QLabel(code);
    codeLabel->setObjectName(QStringLiteral("recoveryCode"));
    setTextRole(codeLabel, TextRole::code);
    QFont codeFont = codeLabel->font();
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    codeLabel->setFont(codeFont);
    codeLabel->setAlignment(Qt::AlignCenter);
    // Polishing applies the application's style to the label, which can change its font. Measuring
    // before that could choose line breaks for another size, so the font is read back afterwards
    // and given its letter spacing again.
    codeLabel->ensurePolished();
    QFont measured = codeLabel->font();
    measured.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    // A little short of the body's width, for the label's own margins.
    codeLabel->setText(recoveryCodeLines(code, QFontMetrics(measured), 460 - 2 * 24 - 8));
    codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    body()->addWidget(codeLabel);

    auto *tools = new QHBoxLayout;
    tools->addStretch(1);
    auto *printButton = new QPushButton(QStringLiteral("In ra giấy"));
    auto *copyButton = new QPushButton(QStringLiteral("Sao chép"));
    for (QPushButton *button : {printButton, copyButton}) {
        // Buttons in a dialog are auto-default unless told otherwise, and Enter could then print
        // or copy the code.
        button->setAutoDefault(false);
        setButtonVariant(button, ButtonVariant::text);
        tools->addWidget(button);
    }
    body()->addLayout(tools);
    connect(printButton, &QPushButton::clicked, this, &RecoveryCodeDialog::print);
    connect(copyButton, &QPushButton::clicked, this, [this] {
        // Copies code_, not the label's text, which may hold line breaks.
        QGuiApplication::clipboard()->setText(code_);
        showNotice(this, QStringLiteral("Đã sao chép mã."));
    });

    auto *written = new QCheckBox(QStringLiteral("Tôi đã ghi lại mã này ra giấy"));
    body()->addWidget(written);

    QPushButton *proceed = addButton(QStringLiteral("Tiếp tục"), ButtonVariant::filled);
    proceed->setEnabled(false);
    // Follows the box both ways: clearing the tick disables the button again.
    connect(written, &QCheckBox::toggled, proceed, &QPushButton::setEnabled);
    connect(proceed, &QPushButton::clicked, this, &QDialog::accept);
}

// QDialog sends both Escape and a close request through reject(), so an empty override stops the
// two at once.
void RecoveryCodeDialog::reject()
{
    // Only "Tiếp tục" closes this dialog.
}

void RecoveryCodeDialog::print()
{
    // The print dialog runs its own loop, during which this dialog may go away with its screen:
    // nothing of it is used once printing has started.
    const QPointer<RecoveryCodeDialog> self(this);
    // Copies on the stack outlive the dialog if it is destroyed while printing runs. kind_ needs
    // none, since it is passed by value as the call starts.
    const PrintRecoverySheet print = print_;
    const QString code = code_;
    try {
        // Throwing here sends a missing print function to the catch-all below, so it gets the same
        // notice as an unknown failure.
        if (!print)
            throw std::runtime_error("no printing available");
        print(code, kind_);
    } catch (const AppException &failure) {
        // The printing side says what failed (no printer installed, the page refused).
        if (self)
            showErrorNotice(this, failure.message());
    } catch (...) {
        // `this` may be gone by now, and the QPointer is null in that case; the failure then
        // passes without a notice.
        if (self)
            showErrorNotice(this, kPrintFailedText);
    }
}

bool showRecoveryCodeDialog(
    QWidget *parent, const QString &code, RecoveryKind kind, PrintRecoverySheet print)
{
    ScopedDialog<RecoveryCodeDialog> dialog(parent, code, kind, std::move(print));
    return dialog.exec();
}
