#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// How a quantity typed for an ingredient counted in `unit` was read: the whole units it
// stands for, or the sentence that says why it stands for none.
struct QuantityReading
{
    std::optional<qint64> qty; // none when nothing was typed or the text was refused
    QString refusal; // empty unless refused
};

// Reads a quantity field: a number, then optionally the unit it is in. A minus before the
// number takes the quantity away where `negativeAllowed`, and is refused with a sentence
// elsewhere: it is never dropped. Without a unit, or in
// `unit` itself (any letter case), the number counts in `unit`; in a unit of the same measure
// it is converted ("7,5kg" of an ingredient in g is 7500, "500g" of one in kg is 0,5). The
// result must be whole units: "7,5" of an ingredient in kg is refused with a sentence saying
// so and pointing to a smaller unit. A number with two readings ("1,500") is refused with a
// sentence naming both in the unit ("1,5 kg hay 1500 kg?"), whatever the unit, so a scale's
// weight is never booked a thousand times over; so is a scale's "1.500" (a dot before exactly
// three digits after at most three) in a unit a scale weighs or measures in, kg or l, typed
// or the ingredient's. In g, ml and counted units the dot groups thousands. A unit that does
// not convert to `unit` ("hộp" for "cái", "k") and a number that allows several readings are
// refused too; a unit is never a thousand. An empty `unit` counts bare numbers (packs): any
// unit written is refused. A result beyond 64 bits is the largest quantity, which every store
// refuses.
QuantityReading readQuantity(QStringView text, const QString &unit, bool negativeAllowed = false);

// Whether `unit` is one a scale weighs or measures in (kg, l and their other names), where a
// scale's "1.500" is one and a half as often as fifteen hundred.
bool isScaleUnit(const QString &unit);

// The sentence under a quantity field whose number allows several readings.
QString unclearQuantityMessage();
