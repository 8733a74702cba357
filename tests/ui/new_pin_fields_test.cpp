/*
 * Types PINs into the pair of fields key by key and checks the verdict, the error texts and the
 * captions. The fields ask for the role through a callback, so a test can change the role under
 * them and see the rules follow. Expected PIN errors come from pin::validatePin, so the widget is
 * held to the domain rule rather than to a copy of it.
 */
#include "domain/pin.h"
#include "ui/new_pin_fields.h"
#include "widget_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

TEST(NewPinFields, FollowTheRulesOfTheRoleChosenAtTheMomentOfValidation)
{
    ensureThemed();
    StaffRole role = StaffRole::cashier;
    // The callback reads `role` by reference, so `role` has to be declared before the fields and
    // outlive them.
    NewPinFields fields([&] { return role; }, QStringLiteral("PIN tạm"));
    fields.show();
    // Skips hidden labels, so only the texts meant to be seen count.
    const auto captions = [&] {
        QStringList texts;
        for (const QLabel *label : fields.findChildren<QLabel *>())
            if (!label->isHidden())
                texts << label->text();
        return texts;
    };
    EXPECT_TRUE(captions().contains(QStringLiteral("PIN tạm (4–6 chữ số)")));
    EXPECT_TRUE(captions().contains(QStringLiteral("Nhập lại PIN")));

    const struct
    {
        StaffRole role;
        QString pin;
        QString repeat;
    } cases[] = {
        {StaffRole::cashier, QStringLiteral("1357"), QStringLiteral("1357")},
        {StaffRole::cashier, QStringLiteral("135792"), QStringLiteral("135792")},
        {StaffRole::manager, QStringLiteral("1357"), QStringLiteral("1357")},
        {StaffRole::owner, QStringLiteral("135792"), QStringLiteral("135792")},
        {StaffRole::owner, QStringLiteral("111111"), QStringLiteral("111111")},
        {StaffRole::cashier, QStringLiteral("1357"), QStringLiteral("1358")},
        {StaffRole::cashier, QString(), QString()},
    };
    for (const auto &c : cases) {
        role = c.role;
        // Typed keys add to what is there, so both fields are emptied before each case.
        fields.pinEdit()->clear();
        fields.repeatEdit()->clear();
        QTest::keyClicks(fields.pinEdit(), c.pin);
        QTest::keyClicks(fields.repeatEdit(), c.repeat);
        const std::optional<QString> pinError = pin::validatePin(c.pin, c.role);
        // Two empty fields count as the same, so that case expects no repeat error, whatever the
        // PIN rule says.
        const bool same = c.pin == c.repeat;
        EXPECT_EQ(fields.validate(), !pinError && same) << qPrintable(c.pin);
        EXPECT_EQ(fields.pinError(), pinError.value_or(QString()));
        EXPECT_EQ(fields.repeatError(),
            same ? QString() : QStringLiteral("Hai lần nhập PIN không giống nhau."));
    }
    EXPECT_TRUE(captions().contains(QStringLiteral("PIN tạm (4–6 chữ số)")));
    role = StaffRole::manager;
    // Changing the role alone is not announced to the fields; the caption is checked after
    // validate(), which asks for the role again and turns "4–6" into "6".
    fields.validate();
    EXPECT_TRUE(captions().contains(QStringLiteral("PIN tạm (6 chữ số)")));
}

TEST(NewPinFields, TakeOnlyDigitsUpToSix)
{
    ensureThemed();
    NewPinFields fields([] { return StaffRole::owner; }, QStringLiteral("PIN"));
    fields.show();
    // The x is dropped without ending the input, and after 123456 the digits 7, 8 and 9 find no
    // room.
    QTest::keyClicks(fields.pinEdit(), QStringLiteral("12x3456789"));
    EXPECT_EQ(fields.pin(), QStringLiteral("123456"));
    EXPECT_EQ(fields.repeatEdit()->echoMode(), QLineEdit::Password);
}
