#pragma once

#include <QString>

#include <optional>

class QWidget;

// Asks for one line of text in a modal dialog titled `title`, with one field captioned `label`
// and filled with `initial`. "Lưu" or Enter returns the text exactly as typed (not trimmed, may be
// empty: each caller checks it); "Hủy", Escape or closing the window return none.
std::optional<QString> promptText(
    QWidget *parent, const QString &label, const QString &title, const QString &initial = {});
