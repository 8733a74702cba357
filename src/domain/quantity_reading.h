#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The number of a typed quantity: its whole digits and the digits after its decimal comma or
// point. A dot or comma followed by three digits groups thousands ("1.500", "12,000"); the
// last one followed by one, two or more than three digits, or any after a lone "0" ("0,125"),
// is the decimal point. Blanks between digits join them. `unclear` when the separators allow
// no one reading ("1.5.0", "1,", "12.34.567"); both texts empty when no digit was written.
struct QuantityNumber
{
    QString whole;
    QString fraction;
    bool unclear = false;
};
QuantityNumber readQuantityNumber(QStringView number);

// How a quantity typed for an ingredient counted in `unit` was read: the whole units it
// stands for, or the sentence that says why it stands for none.
struct QuantityReading
{
    std::optional<qint64> qty; // none when nothing was typed or the text was refused
    QString refusal; // empty unless refused
};

// Reads a quantity field: a number, then optionally the unit it is in. Without a unit, or in
// `unit` itself (any letter case), the number counts in `unit`; in a unit of the same measure
// it is converted ("7,5kg" of an ingredient in g is 7500, "500g" of one in kg is 0,5). The
// result must be whole units: "7,5" of an ingredient in kg is refused with a sentence saying
// so and pointing to a smaller unit. A unit that does not convert to `unit` ("hộp" for "cái",
// "k") and a number that allows several readings are refused too; a unit is never a thousand.
// An empty `unit` counts bare numbers (packs): any unit written is refused. A result beyond
// 64 bits is the largest quantity, which every store refuses.
QuantityReading readQuantity(QStringView text, const QString &unit);

// The sentence under a quantity field whose number allows several readings.
QString unclearQuantityMessage();
