#pragma once

#include <QList>
#include <QString>

// One entry of the open-source notices page: a package label, shown unchanged, and the
// resource holding its notice text (paragraphs separated by blank lines).
struct OpenSourceNotice
{
    QString package;
    QString resource;
};

// What the program ships, in the order the page lists it: the font first, then the
// libraries the program is built on.
const QList<OpenSourceNotice> &openSourceNotices();

// The notice text of `notice`, read from the program's resources when first asked for; the
// empty text when the resource is missing.
QString noticeText(const OpenSourceNotice &notice);
