#pragma once

#include <QString>

class QWidget;

// What the "yes" of a question does, chosen by whoever asks it: it decides what Enter does as
// the question opens.
enum class Yes
{
    // The safe way on (going ahead once a notice is read, turning on a protection): the question
    // opens on it, and Enter presses it.
    goesOn,
    // Removes, deactivates, unpairs, overwrites or loads what the question warns about, or throws
    // work away: the question opens on "Hủy", Enter there keeps everything as it is, and the yes
    // takes a click or a deliberate Tab.
    actsOnTheWarning,
};

// Asks a yes-or-no question in a modal dialog without a title: `text`, then "Hủy" and a button
// labelled `yes` that does what `kind` says. True only when `yes` was pressed; "Hủy", Escape or
// closing the window count as no.
bool confirmDialog(QWidget *parent, Yes kind, const QString &text,
    const QString &yes = QStringLiteral("Đồng ý"));

// The same question under the headline `title`, in a dialog `width` pixels wide.
bool titledConfirmDialog(QWidget *parent, Yes kind, const QString &title, const QString &text,
    const QString &yes, int width = 440);

// Asks before a screen or dialog is left with input not saved: `question` names what would be
// thrown away. Opens on "Hủy", which stays with everything as typed; true only for
// "Bỏ thay đổi".
bool confirmDiscard(QWidget *parent, const QString &question);
