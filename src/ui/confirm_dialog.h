#pragma once

#include <QString>

class QWidget;

// Asks a yes-or-no question in a modal dialog without a title: `text`, then "Hủy" and a filled
// button labelled `yes`. True only when `yes` was pressed; "Hủy", Escape or closing the window
// count as no.
bool confirmDialog(
    QWidget *parent, const QString &text, const QString &yes = QStringLiteral("Đồng ý"));

// A question whose `discard` throws work away (edits not saved): it opens on "Hủy", the choice
// that keeps the work, and Enter presses that; `discard` takes a click or a deliberate Tab.
// True only when `discard` was pressed.
bool confirmDiscardDialog(QWidget *parent, const QString &text, const QString &discard);

// The same question under the headline `title`, in a dialog `width` pixels wide.
bool titledConfirmDialog(QWidget *parent, const QString &title, const QString &text,
    const QString &yes, int width = 440);
