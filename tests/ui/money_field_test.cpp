#include "domain/money.h"
#include "ui/money_field.h"
#include "ui/thousands_input_formatter.h"
#include "widget_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct FormatCase
{
    const char *name;
    bool allowNegative;
    QString before; // what the field showed; its dots are its own unless `personsDots`
    QString edited; // '|' marks the caret
    std::optional<QString> expected; // '|' marks the caret; none = refused
    bool personsDots = false;
};

ThousandsInputFormatter::Value withCaret(const QString &marked)
{
    const int caret = int(marked.indexOf(u'|'));
    return {QString(marked).remove(u'|'), caret};
}

} // namespace

// Only a plain run of digits is rewritten, grouped with the caret after the same digit; the
// dots the field wrote are its own and regroup as digits come and go. Anything else stays as
// typed, for the reader to read or refuse as a whole: a "k", a comma, a slash, a blank, a dot
// the person typed, a minus where none is allowed.
TEST(ThousandsInputFormatter, GroupsOnlyAPlainRunOfDigits)
{
    const FormatCase cases[] = {
        {"typed digits", false, u"123.456"_s, u"123.4567|"_s, u"1.234.567|"_s},
        {"pasted digits", false, {}, u"1234567|"_s, u"1.234.567|"_s},
        {"lone zero stays", false, {}, u"0|"_s, u"0|"_s},
        {"leading zeros go", false, u"00"_s, u"005|"_s, u"5|"_s},
        {"typed in the middle", false, u"1.234"_s, u"1.239|4"_s, u"12.39|4"_s},
        {"a digit deleted at the end", false, u"1.567"_s, u"1.56|"_s, u"156|"_s},
        {"a digit deleted in the middle", false, u"1.234.567"_s, u"1.24|.567"_s, u"124|.567"_s},
        {"a dot deleted", false, u"12.345"_s, u"12|345"_s, u"12|.345"_s},
        {"caret at start", false, u"1.234"_s, u"|51.234"_s, u"|51.234"_s},
        {"twelve digits", false, u"99.999.999.999"_s, u"99.999.999.9999|"_s,
            u"999.999.999.999|"_s},
        {"thirteen digits refused", false, u"999.999.999.999"_s, u"999.999.999.9991|"_s,
            std::nullopt},
        {"a k beyond twelve digits refused", false, u"1.234.567.890"_s, u"1.234.567.890k|"_s,
            std::nullopt},
        // Kept as typed.
        {"k", false, u"32"_s, u"32k|"_s, u"32k|"_s},
        {"a k in the middle", false, u"59"_s, u"5k|9"_s, u"5k|9"_s},
        {"digits after a k", false, u"25k"_s, u"25k5|"_s, u"25k5|"_s},
        {"decimal then k", false, u"8,5"_s, u"8,5k|"_s, u"8,5k|"_s, true},
        {"a comma", false, u"8"_s, u"8,|"_s, u"8,|"_s},
        {"a dot typed", false, u"12.345"_s, u"12.345.|"_s, u"12.345.|"_s},
        {"a digit after a typed dot", false, u"1."_s, u"1.5|"_s, u"1.5|"_s, true},
        {"a typed grouping then a digit", false, u"1.500"_s, u"1.5000|"_s, u"1.5000|"_s, true},
        {"a blank", false, u"2"_s, u"2 |"_s, u"2 |"_s},
        {"digits after a blank", false, u"2 35.00"_s, u"2 35.000|"_s, u"2 35.000|"_s, true},
        {"a slash", false, u"25.000/35.00"_s, u"25.000/35.000|"_s, u"25.000/35.000|"_s, true},
        {"pasted with spaces", false, {}, u"1 234 567|"_s, u"1 234 567|"_s},
        {"a minus not allowed", false, {}, u"-|"_s, u"-|"_s},
        {"digits after a minus not allowed", false, u"-1"_s, u"-10|"_s, u"-10|"_s},
        // Where a minus is allowed it is the field's own, before a plain run.
        {"minus alone kept", true, {}, u"-|"_s, u"-|"_s},
        {"minus then digits", true, u"-123"_s, u"-1234|"_s, u"-1.234|"_s},
        {"minus after spaces", true, {}, u"  -12|"_s, u"-12|"_s},
        {"caret before digits of negative", true, u"-123"_s, u"-|1234"_s, u"-|1.234"_s},
        {"minus after digits stays", true, u"1.234"_s, u"1.234-|"_s, u"1.234-|"_s},
    };
    for (const FormatCase &c : cases) {
        const ThousandsInputFormatter formatter(c.allowNegative);
        const auto result = formatter.format({c.before, !c.personsDots}, withCaret(c.edited));
        if (!c.expected) {
            EXPECT_FALSE(result.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(result.has_value()) << c.name;
        const ThousandsInputFormatter::Value expected = withCaret(*c.expected);
        EXPECT_EQ(result->text, expected.text) << c.name;
        EXPECT_EQ(result->caret, expected.caret) << c.name << ": got " << qPrintable(result->text);
    }
}

// An amount field and the next field of the same form, in an active window, so that Tab leaves
// the amount as a person leaves it.
struct FieldThenAnother
{
    FieldThenAnother()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(amount);
        layout->addWidget(next);
    }
    bool open()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

    QWidget window;
    MoneyField *amount = new MoneyField(u"Tiền khách đưa"_s);
    QLineEdit *next = new QLineEdit;
};

class MoneyFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureThemed();
        field.show();
        edit = field.lineEdit();
        edit->setFocus();
    }

    MoneyField field {QStringLiteral("Tiền khách đưa")};
    QLineEdit *edit = nullptr;
};

TEST_F(MoneyFieldTest, TypedDigitsAreGroupedAndAThirteenthIsRefused)
{
    QSignalSpy edited(&field, &MoneyField::textEdited);
    QTest::keyClicks(edit, u"1234567"_s);
    EXPECT_EQ(field.text(), u"1.234.567"_s);
    EXPECT_EQ(edited.last().at(0).toString(), u"1.234.567"_s);
    EXPECT_EQ(Money::tryParse(field.text()), Money(1234567));

    // A digit deleted at the end takes the field's dots with it.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), u"123.456"_s);

    // The usual way to write a price: "k" for thousands, read as the whole text.
    edit->clear();
    QTest::keyClicks(edit, u"32k"_s);
    EXPECT_EQ(field.text(), u"32k"_s);
    EXPECT_EQ(Money::tryParse(field.text()), Money(32000));
    edit->clear();
    QTest::keyClicks(edit, u"1234567"_s);

    QTest::keyClicks(edit, u"89012"_s);
    EXPECT_EQ(field.text(), u"123.456.789.012"_s);
    edit->setCursorPosition(4);
    QTest::keyClicks(edit, u"9"_s);
    EXPECT_EQ(field.text(), u"123.456.789.012"_s);
    EXPECT_EQ(edit->cursorPosition(), 4);
}

// What a cashier types, key by key, is read as the whole text it makes, the same as that text
// pasted: the field never regroups the digits of "25k5" into 250.005 or of "25.000/35.000" into
// 2.500.035.000. A text with no one reading stays as typed and reads as no amount, and the
// reader's own sentence says why once the person leaves the field.
TEST_F(MoneyFieldTest, TypedKeyByKeyOrPastedATextGivesTheSameAmountOrTheSameRefusal)
{
    const QString twoReadings = unclearAmountMessage();
    const QString unknown = unknownAmountMessage();
    const struct
    {
        QString text;
        QString shown; // when typed key by key
        std::optional<Money> amount;
        QString sentence;
    } cases[] = {
        {u"25k5"_s, u"25k5"_s, std::nullopt, unknown},
        {u"2k5"_s, u"2k5"_s, std::nullopt, unknown},
        {u"1tr5"_s, u"1tr5"_s, std::nullopt, unknown},
        {u"2 35.000"_s, u"2 35.000"_s, std::nullopt, twoReadings},
        {u"3 120k"_s, u"3 120k"_s, std::nullopt, twoReadings},
        {u"25.000/35.000"_s, u"25.000/35.000"_s, std::nullopt, twoReadings},
        {u"12.5"_s, u"12.5"_s, std::nullopt, unknown},
        {u"-10.000"_s, u"-10.000"_s, std::nullopt, negativeAmountMessage()},
        {u"abc"_s, u"abc"_s, std::nullopt, unknown},
        {u"25000"_s, u"25.000"_s, Money(25000), {}},
        {u"25k"_s, u"25k"_s, Money(25000), {}},
        {u"8,5k"_s, u"8,5k"_s, Money(8500), {}},
        {u"1.500k"_s, u"1.500k"_s, Money(1500000), {}},
        {u"1 250 000"_s, u"1 250 000"_s, Money(1250000), {}},
        {u"100.000"_s, u"100.000"_s, Money(100000), {}},
    };
    FieldThenAnother form;
    ASSERT_TRUE(form.open());
    MoneyField *amount = form.amount;
    QLineEdit *next = form.next;
    QLineEdit *amountEdit = amount->lineEdit();
    const auto leave = [&] {
        QTest::keyClick(amountEdit, Qt::Key_Tab);
        return QTest::qWaitFor([&] { return next->hasFocus(); });
    };
    const auto said = [&] {
        return amount->noteLabel()->isHidden() ? QString() : amount->noteLabel()->text();
    };
    for (const auto &c : cases) {
        amountEdit->setFocus();
        amountEdit->clear();
        QTest::keyClicks(amountEdit, c.text);
        EXPECT_EQ(amount->text(), c.shown) << "typed " << qPrintable(c.text);
        EXPECT_EQ(Money::tryParse(amount->text()), c.amount) << "typed " << qPrintable(c.text);
        ASSERT_TRUE(leave());
        EXPECT_EQ(said(), c.sentence) << "typed " << qPrintable(c.text);

        amountEdit->setFocus();
        amountEdit->clear();
        QGuiApplication::clipboard()->setText(c.text);
        QTest::keyClick(amountEdit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Money::tryParse(amount->text()), c.amount) << "pasted " << qPrintable(c.text);
        ASSERT_TRUE(leave());
        EXPECT_EQ(said(), c.sentence) << "pasted " << qPrintable(c.text);
    }
}

// What a cashier types as "eight and a half thousand" is 8.500, never 85.000; a decimal part
// left without its "k" is no amount, and the field says so once the person leaves it.
TEST_F(MoneyFieldTest, ThousandsWithADecimalPartAreReadAsMeant)
{
    const struct
    {
        const char *typed;
        qint64 amount;
    } cases[] = {
        {"8,5k", 8500},
        {"1.5k", 1500},
        {"17.5k", 17500},
        {"2,25k", 2250},
        {"1.500k", 1500000},
    };
    for (const auto &c : cases) {
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(field.text(), QString::fromLatin1(c.typed)) << c.typed;
        EXPECT_EQ(Money::tryParse(field.text()), Money(c.amount)) << c.typed;
        EXPECT_FALSE(field.isUnclear()) << c.typed;
    }

    // The person leaves the field by Tab for the next field of the same form.
    FieldThenAnother form;
    ASSERT_TRUE(form.open());
    MoneyField *amount = form.amount;
    QLineEdit *next = form.next;
    QLineEdit *amountEdit = amount->lineEdit();
    amountEdit->setFocus();
    QTest::keyClicks(amountEdit, u"8,5"_s);
    EXPECT_EQ(amount->text(), u"8,5"_s);
    EXPECT_TRUE(amount->noteLabel()->isHidden()) << "no word while the person is still typing";
    QTest::keyClick(amountEdit, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return next->hasFocus(); }));
    EXPECT_TRUE(amount->isUnclear());
    EXPECT_EQ(Money::tryParse(amount->text()), std::nullopt);
    EXPECT_FALSE(amount->noteLabel()->isHidden());
    EXPECT_EQ(amount->noteLabel()->text(), unknownAmountMessage());

    amountEdit->setFocus();
    QTest::keyClick(amountEdit, Qt::Key_End);
    QTest::keyClicks(amountEdit, u"k"_s);
    EXPECT_EQ(amount->text(), u"8,5k"_s);
    EXPECT_EQ(Money::tryParse(amount->text()), Money(8500));
    EXPECT_TRUE(amount->noteLabel()->isHidden());
}

TEST_F(MoneyFieldTest, AMinusIsAMinusAndStaysOnlyWhereAllowed)
{
    QTest::keyClicks(edit, u"-5000"_s);
    EXPECT_EQ(field.text(), u"-5000"_s);
    EXPECT_EQ(Money::tryParse(field.text()), std::nullopt);
    EXPECT_TRUE(field.explainIfUnclear());
    EXPECT_EQ(field.noteLabel()->text(), negativeAmountMessage());

    edit->clear();
    field.setAllowNegative(true);
    QTest::keyClicks(edit, u"-"_s);
    EXPECT_EQ(field.text(), u"-"_s);
    QTest::keyClicks(edit, u"1234"_s);
    EXPECT_EQ(field.text(), u"-1.234"_s);
}

TEST_F(MoneyFieldTest, PastedDigitsAreGroupedWithTheCaretAtTheEnd)
{
    QGuiApplication::clipboard()->setText(u"1234567"_s);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.text(), u"1.234.567"_s);
    EXPECT_EQ(edit->cursorPosition(), int(field.text().size()));
}

// A text the screen gives is written as the program writes amounts: its dots are the field's
// own, so a digit typed after it regroups them.
TEST_F(MoneyFieldTest, TextGivenByTheScreenIsFormattedOnce)
{
    field.setText(u"25000"_s);
    EXPECT_EQ(field.text(), u"25.000"_s);
    field.setText(u"1234567890123"_s);
    EXPECT_EQ(field.text(), QString());
    field.setText(u"25.000"_s);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, u"0"_s);
    EXPECT_EQ(field.text(), u"250.000"_s);
}
