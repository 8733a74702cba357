/*
 * Checks the first character alone: "-5" becomes "'-5", while "a=1" stays as it is.
 */
#include "data/export/export_file.h"

QString safeText(const QString &text)
{
    if (text.isEmpty())
        return text;
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return u'\'' + text;
    default:
        return text;
    }
}
