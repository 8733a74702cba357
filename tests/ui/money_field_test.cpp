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

namespace {

struct FormatCase
{
    const char *name;
    bool allowNegative;
    QString edited; // '|' marks the caret
    std::optional<QString> expected; // '|' marks the caret; none = refused
};

ThousandsInputFormatter::Value withCaret(const QString &marked)
{
    const int caret = int(marked.indexOf(u'|'));
    return {QString(marked).remove(u'|'), caret};
}

} // namespace

TEST(ThousandsInputFormatter, GroupsDigitsAndKeepsTheCaretAfterTheSameDigit)
{
    const FormatCase cases[] = {
        {"typed digits", false, QStringLiteral("1234567|"), QStringLiteral("1.234.567|")},
        {"lone minus dropped", false, QStringLiteral("-|"), QStringLiteral("|")},
        {"lone zero stays", false, QStringLiteral("0|"), QStringLiteral("0|")},
        {"leading zeros go", false, QStringLiteral("005|"), QStringLiteral("5|")},
        {"pasted with spaces", false, QStringLiteral("1 234 567|"), QStringLiteral("1.234.567|")},
        {"letters dropped", false, QStringLiteral("1a2,345|"), QStringLiteral("12.345|")},
        {"a comma being typed stays", false, QStringLiteral("8,|"), QStringLiteral("8,|")},
        {"its decimal stays", false, QStringLiteral("1a2,3|"), QStringLiteral("12,3|")},
        {"a dot being typed stays", false, QStringLiteral("12345.|"), QStringLiteral("12.345.|")},
        {"decimal then k", false, QStringLiteral("8,5k|"), QStringLiteral("8.500|")},
        {"two decimals then k", false, QStringLiteral("2,25k|"), QStringLiteral("2.250|")},
        {"grouped then decimal then k", false, QStringLiteral("1.234,5k|"),
            QStringLiteral("1.234.500|")},
        {"third digit groups", false, QStringLiteral("8,500|"), QStringLiteral("8.500|")},
        {"caret inside the decimal", false, QStringLiteral("12,|5"), QStringLiteral("12,|5")},
        {"digit typed before the decimal", false, QStringLiteral("12|34,5"),
            QStringLiteral("1.2|34,5")},
        {"typed in the middle", false, QStringLiteral("19|.234"), QStringLiteral("19|.234")},
        {"middle regroups", false, QStringLiteral("1.2394|56"), QStringLiteral("1.239.4|56")},
        {"deleting a dot's digit", false, QStringLiteral("1|.234"), QStringLiteral("1|.234")},
        {"caret at start", false, QStringLiteral("|51.234"), QStringLiteral("|51.234")},
        {"twelve digits", false, QStringLiteral("999999999999|"),
            QStringLiteral("999.999.999.999|")},
        {"thirteen digits refused", false, QStringLiteral("9999999999991|"), std::nullopt},
        {"thirteen with leading zero refused", false, QStringLiteral("0999999999999|"),
            QStringLiteral("999.999.999.999|")},
        {"minus alone kept", true, QStringLiteral("-|"), QStringLiteral("-|")},
        {"minus then digits", true, QStringLiteral("-1234|"), QStringLiteral("-1.234|")},
        {"minus after spaces", true, QStringLiteral("  -12|"), QStringLiteral("-12|")},
        {"minus after digits dropped", true, QStringLiteral("1.234-|"), QStringLiteral("1.234|")},
        {"second minus dropped", true, QStringLiteral("--5|"), QStringLiteral("-5|")},
        {"caret before digits of negative", true, QStringLiteral("-|1234"),
            QStringLiteral("-|1.234")},
        {"k after digits is thousands", false, QStringLiteral("32k|"), QStringLiteral("32.000|")},
        {"capital K too", false, QStringLiteral("45K|"), QStringLiteral("45.000|")},
        {"k typed after grouped digits", false, QStringLiteral("1.250k|"),
            QStringLiteral("1.250.000|")},
        {"k in the middle keeps the caret after it", false, QStringLiteral("5k|9"),
            QStringLiteral("50.00|9")},
        {"k with no digit before dropped", false, QStringLiteral("k|"), QStringLiteral("|")},
        {"negative k", true, QStringLiteral("-5k|"), QStringLiteral("-5.000|")},
        {"k beyond twelve digits refused", false, QStringLiteral("1234567890k|"), std::nullopt},
    };
    for (const FormatCase &c : cases) {
        const ThousandsInputFormatter formatter(c.allowNegative);
        const auto result = formatter.format(withCaret(c.edited));
        if (!c.expected) {
            EXPECT_FALSE(result.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(result.has_value()) << c.name;
        EXPECT_EQ(*result, withCaret(*c.expected))
            << c.name << ": got " << qPrintable(result->text) << " caret " << result->caret;
    }
}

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
    QTest::keyClicks(edit, QStringLiteral("1234567"));
    EXPECT_EQ(field.text(), QStringLiteral("1.234.567"));
    EXPECT_EQ(edited.last().at(0).toString(), QStringLiteral("1.234.567"));
    EXPECT_EQ(Money::tryParse(field.text()), Money(1234567));

    // The usual way to write a price: "k" for thousands.
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("32k"));
    EXPECT_EQ(field.text(), QStringLiteral("32.000"));
    EXPECT_EQ(Money::tryParse(field.text()), Money(32000));
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("1234567"));

    QTest::keyClicks(edit, QStringLiteral("89012"));
    EXPECT_EQ(field.text(), QStringLiteral("123.456.789.012"));
    edit->setCursorPosition(4);
    QTest::keyClicks(edit, QStringLiteral("9"));
    EXPECT_EQ(field.text(), QStringLiteral("123.456.789.012"));
    EXPECT_EQ(edit->cursorPosition(), 4);
}

// What a cashier types as "eight and a half thousand" is 8.500, never 85.000; a decimal part
// left without its "k" is no amount, and the field says so once the person leaves it.
TEST_F(MoneyFieldTest, ThousandsWithADecimalPartAreReadAsMeant)
{
    const struct
    {
        const char *typed;
        const char *shown;
        qint64 amount;
    } cases[] = {
        {"8,5k", "8.500", 8500},
        {"1.5k", "1.500", 1500},
        {"17.5k", "17.500", 17500},
        {"2,25k", "2.250", 2250},
        {"1.500k", "1.500.000", 1500000},
    };
    for (const auto &c : cases) {
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(field.text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(Money::tryParse(field.text()), Money(c.amount)) << c.typed;
        EXPECT_FALSE(field.isUnclear()) << c.typed;
    }

    // The person leaves the field by Tab for the next field of the same form.
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *amount = new MoneyField(QStringLiteral("Tiền khách đưa"));
    auto *next = new QLineEdit;
    layout->addWidget(amount);
    layout->addWidget(next);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QLineEdit *amountEdit = amount->lineEdit();
    amountEdit->setFocus();
    QTest::keyClicks(amountEdit, QStringLiteral("8,5"));
    EXPECT_EQ(amount->text(), QStringLiteral("8,5"));
    EXPECT_TRUE(amount->noteLabel()->isHidden()) << "no word while the person is still typing";
    QTest::keyClick(amountEdit, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return next->hasFocus(); }));
    EXPECT_TRUE(amount->isUnclear());
    EXPECT_EQ(Money::tryParse(amount->text()), std::nullopt);
    EXPECT_FALSE(amount->noteLabel()->isHidden());
    EXPECT_EQ(amount->noteLabel()->text(), unclearAmountMessage());

    amountEdit->setFocus();
    QTest::keyClick(amountEdit, Qt::Key_End);
    QTest::keyClicks(amountEdit, QStringLiteral("k"));
    EXPECT_EQ(amount->text(), QStringLiteral("8.500"));
    EXPECT_TRUE(amount->noteLabel()->isHidden());
}

TEST_F(MoneyFieldTest, MinusOnlyWhenAllowed)
{
    QTest::keyClicks(edit, QStringLiteral("-"));
    EXPECT_EQ(field.text(), QString());
    QTest::keyClicks(edit, QStringLiteral("005"));
    EXPECT_EQ(field.text(), QStringLiteral("5"));

    edit->clear();
    field.setAllowNegative(true);
    QTest::keyClicks(edit, QStringLiteral("-"));
    EXPECT_EQ(field.text(), QStringLiteral("-"));
    QTest::keyClicks(edit, QStringLiteral("1234-"));
    EXPECT_EQ(field.text(), QStringLiteral("-1.234"));
}

TEST_F(MoneyFieldTest, PastedTextIsCleanedWithTheCaretAtTheEnd)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("1 234 567 ₫"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.text(), QStringLiteral("1.234.567"));
    EXPECT_EQ(edit->cursorPosition(), int(field.text().size()));
}

TEST_F(MoneyFieldTest, TextGivenByTheScreenIsFormattedOnce)
{
    field.setText(QStringLiteral("25000"));
    EXPECT_EQ(field.text(), QStringLiteral("25.000"));
    field.setText(QStringLiteral("1234567890123"));
    EXPECT_EQ(field.text(), QString());
}
