/*
 * Asks for confirmation before the revenue book is exported. The dialog shows the period, the shop
 * details still missing and the notes to read, and its export button follows the acknowledgement
 * box. confirmRevenueBook() runs it and returns the answer to the caller, which does the export
 * itself.
 */
#include "features/reports/revenue_book_dialog.h"

#include "data/export/revenue_book_xlsx.h"
#include "ui/modal_windows.h"
#include "ui/style_roles.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel *plainLabel(const QString &text, std::optional<TextRole> role = std::nullopt)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (role)
        setTextRole(label, *role);
    return label;
}

} // namespace

RevenueBookDialog::RevenueBookDialog(
    QWidget *parent, const QStringList &missing, const QString &periodLabel)
    : AppDialog(parent, u"Xuất Sổ doanh thu (mẫu S1a-HKD)"_s, 520)
{
    setObjectName(u"revenueBookDialog"_s);
    body()->setSpacing(10);
    body()->addWidget(plainLabel(u"Kỳ kê khai: "_s + periodLabel));
    // Missing details are a warning and do not block the export: the text says they are left as
    // dotted lines in the book and where to fill them in.
    if (!missing.isEmpty()) {
        QLabel *missingLabel = plainLabel(u"Chưa điền: "_s + missing.join(u", "_s)
                + u". Các mục này sẽ để dấu chấm trong sổ (điền ở Cài đặt → Thông tin quán)."_s,
            TextRole::error);
        missingLabel->setObjectName(u"revenueBookMissing"_s);
        body()->addWidget(missingLabel);
    }
    body()->addWidget(plainLabel(u"Lưu ý quan trọng"_s, TextRole::titleMedium));
    for (const QString &note : revenueBookNotes())
        body()->addWidget(plainLabel(u"• "_s + note, TextRole::bodyMedium));
    acknowledge_ = new QCheckBox(u"Tôi đã đọc và hiểu các lưu ý trên"_s);
    acknowledge_->setObjectName(u"revenueBookAcknowledge"_s);
    body()->addWidget(acknowledge_);

    cancel_ = addButton(u"Hủy"_s, ButtonVariant::text);
    export_ = addButton(u"Xuất sổ"_s, ButtonVariant::filled);
    export_->setEnabled(false);
    // Works in both directions, so clearing the box disables the button again.
    connect(acknowledge_, &QCheckBox::toggled, export_, &QPushButton::setEnabled);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(export_, &QPushButton::clicked, this, [this] {
        if (acknowledge_->isChecked())
            accept();
    });
    // Focus starts on the box, the one control that must be used before exporting.
    setInitialFocus(acknowledge_);
}

// Blocks until the dialog closes; cancelling gives false.
bool confirmRevenueBook(QWidget *parent, const QStringList &missing, const QString &periodLabel)
{
    ScopedDialog<RevenueBookDialog> dialog(parent, missing, periodLabel);
    return dialog.exec();
}
