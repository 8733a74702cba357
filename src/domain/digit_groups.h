#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Vietnamese writes a dot between groups of three digits ("1.250.000"), and many keyboards set
// up for English type a comma there. The same two signs also start a decimal part, so a group of
// any other length than three means the sign was not a grouping one: read as one anyway, the
// number would come out a thousand times too large or too small. The writing and the reading of
// that rule live here, so that what the program shows it reads back as the same number.

// `digits` with "." before every character that has a multiple of three characters from it to
// the end: "1234" gives "1.234"; "12" and "" stay as they are.
QString groupThousands(QStringView digits);

// The digits of a number from `groups`, the runs of digits between its dots or commas ("1",
// "250", "000" of "1.250.000"), when they group thousands: one run of any length, or a first of
// at most three digits and then runs of exactly three. None otherwise ("12.34", "1234.567",
// "1.0000").
std::optional<QString> joinThousandGroups(const QStringList &groups);
