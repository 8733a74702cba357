#pragma once

#include <QString>

class QWidget;

// Asks a yes-or-no question in a modal dialog without a title: `text`, then "Hủy" and a filled
// button labelled `yes`. True only when `yes` was pressed; "Hủy", Escape or closing the window
// count as no.
bool confirmDialog(
    QWidget *parent, const QString &text, const QString &yes = QStringLiteral("Đồng ý"));

// The same question under the headline `title`, in a dialog `width` pixels wide.
bool titledConfirmDialog(QWidget *parent, const QString &title, const QString &text,
    const QString &yes, int width = 440);
