#pragma once

#include "ui/app_dialog.h"

#include <QStringList>

class QCheckBox;
class QPushButton;

// "Xuất Sổ doanh thu (mẫu S1a-HKD)": the period, the shop data still missing, the three notes
// of the book and the acknowledgement that must be ticked before "Xuất sổ" can be pressed.
class RevenueBookDialog : public AppDialog
{
    Q_OBJECT

public:
    RevenueBookDialog(QWidget *parent, const QStringList &missing, const QString &periodLabel);

    QCheckBox *acknowledgement() const { return acknowledge_; }
    QPushButton *exportButton() const { return export_; }
    QPushButton *cancelButton() const { return cancel_; }

private:
    QCheckBox *acknowledge_;
    QPushButton *cancel_;
    QPushButton *export_;
};

// Shows the dialog and waits: true only when the box was ticked and "Xuất sổ" pressed; "Hủy",
// Escape or closing it answer false. `missing` names the empty shop data, `periodLabel` the
// range as the reports screen shows it.
bool confirmRevenueBook(QWidget *parent, const QStringList &missing, const QString &periodLabel);
