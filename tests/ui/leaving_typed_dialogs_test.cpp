// A dialog that collects a record asks before what was typed in it is thrown away, whichever way
// out the person takes: Escape, the title bar's close or its "Hủy". The question opens on
// staying, so Enter keeps the dialog with everything typed. A dialog left untouched, or whose
// fields hold again only what it opened with, closes at once.

#include "features/inventory/ingredient_dialogs.h"
#include "features/inventory/stock_dialogs.h"
#include "features/menu/menu_dialogs.h"
#include "features/money/money_entry_dialog.h"
#include "features/settings/limited_text_field.h"
#include "features/staff/staff_dialogs.h"
#include "keyboard_support.h"
#include "menu/menu_ui_fixture.h"
#include "ui/money_field.h"
#include "ui/quantity_field.h"
#include "widget_test_support.h"
#include "window_input.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

enum class WayOut
{
    escape,
    titleBarClose,
    cancelButton,
};

class LeavingTypedDialogs;

struct DialogCase
{
    const char *name;
    // Makes the dialog over `parent`.
    std::function<AppDialog *(LeavingTypedDialogs &, QWidget *parent)> make;
    // The field a person types into.
    std::function<QLineEdit *(AppDialog *)> field;
    WayOut way;
};

void PrintTo(const DialogCase &c, std::ostream *out)
{
    *out << c.name;
}

class LeavingTypedDialogs : public MenuUiFixture, public testing::WithParamInterface<DialogCase>
{
public:
    using MenuUiFixture::addIngredient;
    using MenuUiFixture::ingredient;
    using MenuUiFixture::inventory;
    using MenuUiFixture::services;

    QList<Ingredient> active()
    {
        auto store = inventory();
        return onWorker([store] { return store->ingredients(); });
    }

protected:
    void SetUp() override
    {
        MenuUiFixture::SetUp();
        addIngredient(QStringLiteral("Gạo"), QStringLiteral("kg"));
        show(parent);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
        dialog = GetParam().make(*this, &parent);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        field = GetParam().field(dialog);
        ASSERT_NE(field, nullptr);
        // A dialog reading its choices in the background has them.
        ASSERT_TRUE(waitFor([this] { return field->isEnabled() && field->isVisible(); }));
    }

    void TearDown() override
    {
        delete dialog.data();
        MenuUiFixture::TearDown();
    }

    // Takes the case's way out of the dialog. `answer` gets the question, from inside it, if one
    // opens; returns its words (empty when none was asked).
    QString leave(std::function<void(QDialog *)> answer)
    {
        QString asked;
        bool answered = false;
        const QPointer<QTimer> wait
            = whenModalOpens(QStringLiteral("confirmDialog"), [&](QDialog *question) {
                  for (const QLabel *label : question->findChildren<QLabel *>())
                      asked += label->text();
                  answered = true;
                  answer(question);
              });
        switch (GetParam().way) {
        case WayOut::escape:
            pressKey(Qt::Key_Escape);
            break;
        case WayOut::titleBarClose:
            dialog->close();
            break;
        case WayOut::cancelButton:
            clickAt(findButton(dialog, QStringLiteral("Hủy")));
            break;
        }
        // Answered and gone, or closed without a question.
        waitFor([&] {
            const QWidget *modal = QApplication::activeModalWidget();
            return answered ? !modal || modal->objectName() != QStringLiteral("confirmDialog")
                            : !dialog || !dialog->isVisible();
        });
        // A wait no question ended holds this call's locals: called off, it cannot act on a
        // question asked later in this test or in another.
        delete wait.data();
        return asked;
    }

    // Types `text` at the end of the case's field, by clicks and keys.
    void typeAtTheEnd(const QString &text)
    {
        clickAt(field);
        pressKey(Qt::Key_End);
        typeOnKeyboard(text);
    }

    QWidget parent;
    QPointer<AppDialog> dialog;
    QLineEdit *field = nullptr;
};

LimitedTextField *nameOfAPerson(AppDialog *d)
{
    return qobject_cast<AddStaffDialog *>(d)->nameField();
}

const DialogCase kCases[] = {
    {"addStaffByEscape",
        [](LeavingTypedDialogs &, QWidget *parent) -> AppDialog * { return new AddStaffDialog(parent); },
        [](AppDialog *d) { return nameOfAPerson(d)->edit(); }, WayOut::escape},
    {"stockReceiptByTheTitleBarsClose",
        [](LeavingTypedDialogs &t, QWidget *parent) -> AppDialog * {
            return new ReceiveDialog(parent, t.services().jobs(), t.active(), t.inventory(),
                std::nullopt, false, LabelSet::cafe(), t.services().clock());
        },
        [](AppDialog *d) { return qobject_cast<ReceiveDialog *>(d)->qtyField()->lineEdit(); },
        WayOut::titleBarClose},
    {"writeOffByCancel",
        [](LeavingTypedDialogs &t, QWidget *parent) -> AppDialog * {
            return new WriteOffDialog(parent, t.services().jobs(), t.active(), t.inventory(),
                std::nullopt, LabelSet::cafe());
        },
        [](AppDialog *d) { return qobject_cast<WriteOffDialog *>(d)->reasonField()->edit(); },
        WayOut::cancelButton},
    {"moneyBookEntryByEscape",
        [](LeavingTypedDialogs &t, QWidget *parent) -> AppDialog * {
            return new MoneyEntryDialog(parent, t.services().jobs(), MoneyKind::expense, {},
                t.services().clock()().date());
        },
        [](AppDialog *d) { return qobject_cast<MoneyEntryDialog *>(d)->noteField()->edit(); },
        WayOut::escape},
    {"menuItemByCancel",
        [](LeavingTypedDialogs &, QWidget *parent) -> AppDialog * {
            return new ProductDialog(parent, std::nullopt, LabelSet::cafe());
        },
        [](AppDialog *d) { return qobject_cast<ProductDialog *>(d)->priceField()->lineEdit(); },
        WayOut::cancelButton},
    {"ingredientByEscape",
        [](LeavingTypedDialogs &, QWidget *parent) -> AppDialog * {
            return new IngredientDialog(parent, std::nullopt, LabelSet::cafe());
        },
        [](AppDialog *d) { return qobject_cast<IngredientDialog *>(d)->unitField()->edit(); },
        WayOut::escape},
};

} // namespace

TEST_P(LeavingTypedDialogs, AsksOpeningOnStayingThenClosesOnlyWhenTold)
{
    typeAtTheEnd(QStringLiteral("7"));
    const QString typed = field->text();
    ASSERT_TRUE(typed.contains(u'7'));

    // The question opens on "Hủy": Enter there keeps the dialog with what was typed.
    QString focusedAsItOpened;
    const QString asked = leave([&](QDialog *question) {
        // The keyboard is the question's once the window system has handed it over.
        waitFor([question] { return QApplication::activeWindow() == question; });
        if (auto *button = qobject_cast<QPushButton *>(question->focusWidget()))
            focusedAsItOpened = button->text();
        pressKey(Qt::Key_Return);
    });
    EXPECT_TRUE(asked.contains(QStringLiteral("chưa được lưu"))) << "asked: " << asked.toStdString();
    EXPECT_EQ(focusedAsItOpened, QStringLiteral("Hủy"));
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(field->text(), typed);

    leave([](QDialog *question) { clickAt(findButton(question, QStringLiteral("Bỏ thay đổi"))); });
    EXPECT_TRUE(waitFor([&] { return !dialog || !dialog->isVisible(); }));
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_P(LeavingTypedDialogs, ClosesAtOnceUntouchedOrHoldingOnlyWhatItOpenedWith)
{
    for (const bool typedAndErased : {false, true}) {
        SCOPED_TRACE(typedAndErased ? "typed and erased" : "untouched");
        if (typedAndErased) {
            dialog->show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
            typeAtTheEnd(QStringLiteral("7"));
            pressKey(Qt::Key_Backspace);
        }
        EXPECT_EQ(leave([](QDialog *question) { question->reject(); }), QString());
        EXPECT_TRUE(waitFor([&] { return !dialog->isVisible(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, LeavingTypedDialogs, testing::ValuesIn(kCases),
    [](const testing::TestParamInfo<DialogCase> &info) { return std::string(info.param.name); });

// Escape held down on a dialog holding what was typed: the press asks, and the key's repeats
// neither answer the question nor close the dialog behind it.
TEST(HeldEscapeOnADialog, OnlyAsksWhenTheDialogHoldsTypedInput)
{
    QWidget parent;
    parent.resize(800, 600);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    auto *dialog = new AddStaffDialog(&parent);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    clickAt(dialog->nameField()->edit());
    typeOnKeyboard(QStringLiteral("Lan"));

    bool askingAfterTheRelease = false;
    holdKey(Qt::Key_Escape, 5, [&] {
        auto *question = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        askingAfterTheRelease
            = question && question->objectName() == QStringLiteral("confirmDialog");
        if (question && question != dialog)
            question->reject();
    });
    EXPECT_TRUE(askingAfterTheRelease);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->nameField()->edit()->text(), QStringLiteral("Lan"));
    delete dialog;
}
