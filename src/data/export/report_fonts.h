#pragma once

#include <QFont>
#include <QString>

// The family of the regular and bold faces that report files and printouts are set in,
// registered once from the program's resources on first use (from any thread); empty when
// the faces cannot be loaded.
QString documentFontFamily();

// documentFontFamily(), or AppException when the faces cannot be loaded.
QString reportFontFamily();

// Keeps "fi", "fl", "ffi" as separate letters: the shaper joins them into ligature glyphs that
// a PDF cannot map back to their letters, so copying or searching a file would lose them.
void keepLettersApart(QFont &font);

// The report face at `size` points: bold from the bold file, italic slanted from the same
// file, without hinting so that widths scale exactly.
QFont reportFont(qreal size, bool bold, bool italic = false);
