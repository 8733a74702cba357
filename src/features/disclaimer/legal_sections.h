#pragma once

#include <QList>
#include <QString>

// One section of the legal notice that every machine's user accepts before first use.
struct LegalSection
{
    QString title;
    QString body;
};

// The nine sections of the notice, in order. They belong to notice version 5: changing what
// they say means raising that version, so that everyone reads and accepts them again.
const QList<LegalSection> &legalSections();
