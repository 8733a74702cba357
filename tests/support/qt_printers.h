#pragma once

#include <QString>

#include <ostream>

// Failure messages show a QString as readable UTF-8 text rather than raw bytes.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
