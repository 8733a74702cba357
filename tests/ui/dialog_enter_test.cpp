#include "data/repositories/money_repository.h"
#include "data/repositories/shift_summary.h"
#include "features/backup/backup_dialogs.h"
#include "features/backup/backup_page.h"
#include "features/inventory/ingredient_dialogs.h"
#include "features/menu/menu_dialogs.h"
#include "features/money/money_entry_dialog.h"
#include "features/sales/cart_dialogs.h"
#include "features/sales/new_order.h"
#include "features/sales/payment_dialog.h"
#include "features/settings/limited_text_field.h"
#include "features/shift/shift_close_dialog.h"
#include "keyboard_support.h"
#include "menu/menu_ui_fixture.h"
#include "ui/app_dialog.h"
#include "ui/date_range_picker.h"
#include "ui/money_field.h"
#include "ui/quantity_field.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

// Enter in a dialog runs its main action with its checks, as a person pressing the main button
// would: a refusal shows in the dialog, which stays open with what was typed; valid input is
// taken. Enter never cancels.

namespace {

class DialogKeys;

struct EnterCase
{
    const char *name;
    // Makes the dialog and types into it as a person would; returns the field Enter is pressed in.
    std::function<QLineEdit *(DialogKeys &, std::unique_ptr<AppDialog> &)> make;
    // The sentence the dialog shows after Enter; empty when Enter must accept the dialog.
    QString refusal;
};

class DialogKeys : public MenuUiFixture
{
public:
    using MenuUiFixture::services;

    QWidget *screen()
    {
        if (!screen_) {
            screen_ = std::make_unique<QWidget>();
            show(*screen_);
        }
        return screen_.get();
    }

    // Types `text` into `field` one key at a time and returns the field.
    static QLineEdit *type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        typeText(field, text);
        return field;
    }

    // Whether `widget` lies whole inside every scrolled view around it: a person sees it
    // without scrolling.
    static bool inView(const QWidget *widget)
    {
        for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
            if (const auto *area = qobject_cast<const QAbstractScrollArea *>(w)) {
                const QWidget *viewport = area->viewport();
                const QRect placed(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
                if (!viewport->rect().contains(placed))
                    return false;
            }
        }
        return true;
    }

    // The visible label that shows `sentence`, or null.
    static const QLabel *labelShowing(const QDialog *dialog, const QString &sentence)
    {
        for (const QLabel *label : dialog->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text().contains(sentence))
                return label;
        }
        return nullptr;
    }

    static bool shows(const QDialog *dialog, const QString &sentence)
    {
        const QStringList texts = visibleTexts(*dialog);
        return std::any_of(texts.begin(), texts.end(),
            [&sentence](const QString &text) { return text.contains(sentence); });
    }

    QList<MoneyCategory> expenseCategories()
    {
        auto store = services().stores()->money();
        return onWorker([store] { return store->categories(MoneyKind::expense); });
    }

private:
    std::unique_ptr<QWidget> screen_;
};

class DialogEnter : public DialogKeys, public testing::WithParamInterface<EnterCase>
{ };

template<class Dialog, class... Args>
Dialog *make(std::unique_ptr<AppDialog> &holder, Args &&...args)
{
    auto *dialog = new Dialog(std::forward<Args>(args)...);
    holder.reset(dialog);
    // Shown before anything is typed, as a person meets it.
    dialog->show();
    waitFor([dialog] { return dialog->isVisible(); });
    return dialog;
}

const QString kPercentNotWhole
    = QStringLiteral("Giảm % phải là số nguyên từ 0 đến 100, chỉ gồm chữ số.");

QLineEdit *discountTyped(DialogKeys &t, std::unique_ptr<AppDialog> &d, const QString &percent)
{
    auto *dialog = make<DiscountDialog>(d, 0, 0, QString(), t.screen());
    return DialogKeys::type(dialog->percentField(), percent);
}

QLineEdit *secretFormTyped(DialogKeys &t, std::unique_ptr<AppDialog> &d, const QString &password)
{
    auto *dialog = make<SecretFormDialog>(d, t.screen(), QStringLiteral("Bật mã hóa bản sao lưu"),
        QString(),
        QList<SecretField> {{QStringLiteral("Mật khẩu"), SecretKind::fresh},
            {QStringLiteral("Nhập lại mật khẩu"), SecretKind::confirm}},
        QStringLiteral("Bật mã hóa"),
        [](const QStringList &, QWidget *, std::function<void(std::optional<QString>)> done) {
            done(std::nullopt);
        });
    DialogKeys::type(dialog->field(0), password);
    return DialogKeys::type(dialog->field(1), password);
}

const EnterCase kCases[] = {
    // Refused: the check's sentence shows and the dialog stays open.
    {"paymentShortOfTheTotal",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            auto *dialog = make<PaymentDialog>(d, 25'000, nullptr, t.screen());
            return DialogKeys::type(dialog->cashField()->lineEdit(), QStringLiteral("10000"));
        },
        QStringLiteral("Còn thiếu")},
    {"discountAbove100",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            return discountTyped(t, d, QStringLiteral("125"));
        },
        QStringLiteral("Giảm % phải từ 0 đến 100")},
    {"discountWithADecimalPoint",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            return discountTyped(t, d, QStringLiteral("7.5"));
        },
        kPercentNotWhole},
    {"discountWithADecimalComma",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            return discountTyped(t, d, QStringLiteral("12,5"));
        },
        kPercentNotWhole},
    {"discountWithALeadingSpace",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            return discountTyped(t, d, QStringLiteral(" 7"));
        },
        kPercentNotWhole},
    {"discountWithAPercentSign",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            return discountTyped(t, d, QStringLiteral("7%"));
        },
        kPercentNotWhole},
    {"shiftCloseWithoutTheCountedCash",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            auto *dialog = make<ShiftCloseDialog>(d, t.screen(), ShiftSummary {});
            return DialogKeys::type(dialog->noteField()->edit(), QStringLiteral("Két lệch"));
        },
        QStringLiteral("Hãy nhập số tiền mặt đã đếm")},
    {"productWithoutAPrice",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            auto *dialog = make<ProductDialog>(d, t.screen(), std::nullopt, t.services().labels());
            return DialogKeys::type(dialog->nameField()->edit(), QStringLiteral("Bạc xỉu"));
        },
        QStringLiteral("Nhập giá hợp lệ")},
    {"expenseWithoutAnAmount",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            auto *dialog = make<MoneyEntryDialog>(d, t.screen(), t.services().jobs(),
                MoneyKind::expense, t.expenseCategories(), QDate(2026, 12, 15));
            return DialogKeys::type(dialog->counterpartyField()->edit(), QStringLiteral("Chợ"));
        },
        QStringLiteral("Hãy nhập số tiền lớn hơn 0.")},
    // Enter at once in the empty amount, the first field: the sentence shows at the foot of a
    // body that is scrolled to its top.
    {"expenseEnterInTheEmptyAmount",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            auto *dialog = make<MoneyEntryDialog>(d, t.screen(), t.services().jobs(),
                MoneyKind::expense, t.expenseCategories(), QDate(2026, 12, 15));
            return DialogKeys::type(dialog->amountField()->lineEdit(), QString());
        },
        QStringLiteral("Hãy nhập số tiền lớn hơn 0.")},
    {"encryptionWithAShortPassword",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            return secretFormTyped(t, d, QStringLiteral("abcdefgh"));
        },
        QStringLiteral("Mật khẩu sao lưu phải có ít nhất 10 ký tự.")},
    {"ingredientWithoutAUnit",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            auto *dialog = make<IngredientDialog>(d, t.screen(), std::nullopt, t.services().labels());
            return DialogKeys::type(dialog->nameField()->edit(), QStringLiteral("Sữa tươi"));
        },
        QStringLiteral("Cần nhập tên và đơn vị dùng.")},
    {"deliveryWithoutAnApp",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            auto *dialog = make<DeliveryAppDialog>(d, t.screen());
            return DialogKeys::type(dialog->field()->edit(), QStringLiteral("  "));
        },
        QStringLiteral("")},

    // Taken: valid input and Enter accept the dialog.
    {"paymentInFull",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            auto *dialog = make<PaymentDialog>(d, 25'000, nullptr, t.screen());
            return DialogKeys::type(dialog->cashField()->lineEdit(), QStringLiteral("30000"));
        },
        {}},
    {"paymentAfterTappingTheExactCashChip",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            auto *dialog = make<PaymentDialog>(d, 25'000, nullptr, t.screen());
            QLineEdit *cash = DialogKeys::type(dialog->cashField()->lineEdit(), QStringLiteral("10000"));
            QTest::mouseClick(findButton(dialog, QStringLiteral("Đủ")), Qt::LeftButton);
            return cash;
        },
        {}},
    {"discountOfTenPercent",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            return discountTyped(t, d, QStringLiteral("10"));
        },
        {}},
    {"note",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            auto *dialog = make<NoteDialog>(d, QStringLiteral("Đen đá"), QString(), LabelSet::cafe(), t.screen());
            return DialogKeys::type(dialog->field()->edit(), QStringLiteral("Ít đá"));
        },
        {}},
    {"deliveryApp",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            auto *dialog = make<DeliveryAppDialog>(d, t.screen());
            return DialogKeys::type(dialog->field()->edit(), QStringLiteral("Baemin"));
        },
        {}},
    {"shiftCloseCounted",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            auto *dialog = make<ShiftCloseDialog>(d, t.screen(), ShiftSummary {});
            return DialogKeys::type(dialog->countedField()->lineEdit(), QStringLiteral("0"));
        },
        {}},
    {"product",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            auto *dialog = make<ProductDialog>(d, t.screen(), std::nullopt, t.services().labels());
            DialogKeys::type(dialog->nameField()->edit(), QStringLiteral("Bạc xỉu"));
            return DialogKeys::type(dialog->priceField()->lineEdit(), QStringLiteral("29000"));
        },
        {}},
    {"expense",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            auto *dialog = make<MoneyEntryDialog>(d, t.screen(), t.services().jobs(),
                MoneyKind::expense, t.expenseCategories(), QDate(2026, 12, 15));
            return DialogKeys::type(dialog->amountField()->lineEdit(), QStringLiteral("150000"));
        },
        {}},
    {"encryptionPassword",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            return secretFormTyped(t, d, QStringLiteral("cà phê sữa đá 2026"));
        },
        {}},
    {"ingredient",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            auto *dialog = make<IngredientDialog>(d, t.screen(), std::nullopt, t.services().labels());
            DialogKeys::type(dialog->nameField()->edit(), QStringLiteral("Sữa tươi"));
            return DialogKeys::type(dialog->unitField()->edit(), QStringLiteral("ml"));
        },
        {}},
    {"wipeConfirmed",
        [](DialogKeys &t, std::unique_ptr<AppDialog> &d) {
            auto *dialog = make<WipeDialog>(d, t.screen(), t.services().labels());
            return DialogKeys::type(dialog->field(), QStringLiteral("XÓA"));
        },
        {}},
};

} // namespace

TEST_P(DialogEnter, RunsTheMainActionWithItsChecksAndNeverCancels)
{
    const EnterCase &c = GetParam();
    std::unique_ptr<AppDialog> dialog;
    QLineEdit *field = c.make(*this, dialog);
    ASSERT_TRUE(dialog->isVisible());
    const QString typed = field->text();
    // Enter goes where the person left the focus: the field typed in last, or a chip tapped.
    ASSERT_NE(dialog->focusWidget(), nullptr);
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    if (c.refusal.isNull()) {
        EXPECT_TRUE(waitFor([&] { return !dialog->isVisible(); }));
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        return;
    }
    EXPECT_TRUE(waitFor([&] { return shows(dialog.get(), c.refusal); }))
        << visibleTexts(*dialog).join(u'|').toStdString();
    // Anything the event loop would still do with the key.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(field->text(), typed);
    if (c.refusal.isEmpty())
        return;
    // The sentence is read where it shows, even in a body scrolled away from it (the expense's
    // fields fill more than a small screen); typing on in the field brings the field back.
    const QLabel *refusal = labelShowing(dialog.get(), c.refusal);
    ASSERT_NE(refusal, nullptr);
    EXPECT_TRUE(waitFor([&] { return inView(refusal); })) << c.refusal.toStdString();
    QTest::keyClick(field, Qt::Key_End);
    EXPECT_TRUE(inView(field));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogEnter, testing::ValuesIn(kCases),
    [](const testing::TestParamInfo<EnterCase> &info) { return std::string(info.param.name); });

// The rule belongs to the shared dialog: a new dialog that only adds its fields and buttons gets
// it whole.
class DialogBaseEnter : public testing::Test
{
protected:
    void SetUp() override
    {
        ensureThemed();
        screen.show();
        dialog = new AppDialog(&screen, QStringLiteral("Thử"));
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        field = new QLineEdit;
        chip = new QPushButton(QStringLiteral("Ít đá"));
        box = new QCheckBox(QStringLiteral("Đã kiểm"));
        dialog->body()->addWidget(field);
        dialog->body()->addWidget(chip);
        dialog->body()->addWidget(box);
        QObject::connect(chip, &QPushButton::clicked, [this] { ++chipPresses; });
        cancel = dialog->addButton(QStringLiteral("Hủy"), ButtonVariant::text);
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        main = dialog->addButton(QStringLiteral("Lưu"), ButtonVariant::filled);
        // The main action refuses, as a check would: the dialog must stay open.
        QObject::connect(main, &QPushButton::clicked, [this] { ++mainPresses; });
        dialog->setInitialFocus(field);
        dialog->show();
        waitFor([this] { return dialog->isVisible(); });
    }
    void TearDown() override { delete dialog; }

    void enterOn(QWidget *widget) { QTest::keyClick(widget, Qt::Key_Return); }

    QWidget screen;
    AppDialog *dialog = nullptr;
    QLineEdit *field = nullptr;
    QPushButton *chip = nullptr;
    QCheckBox *box = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *main = nullptr;
    int mainPresses = 0;
    int chipPresses = 0;
};

TEST_F(DialogBaseEnter, EnterInAFieldOrOnABoxPressesTheMainActionNeverCancel)
{
    enterOn(field);
    EXPECT_EQ(mainPresses, 1);
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(mainPresses, 2);

    box->setFocus();
    enterOn(box);
    EXPECT_EQ(mainPresses, 3);
    EXPECT_FALSE(box->isChecked()) << "Space ticks a box; Enter goes on";

    main->setEnabled(false);
    enterOn(field);
    EXPECT_EQ(mainPresses, 3);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(DialogBaseEnter, AChipTappedWithTheMouseLeavesEnterToTheMainAction)
{
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(chipPresses, 1);
    enterOn(dialog->focusWidget());
    EXPECT_EQ(chipPresses, 1);
    EXPECT_EQ(mainPresses, 1);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(DialogBaseEnter, AButtonReachedWithTabTakesEnterAsItTakesSpace)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_EQ(dialog->focusWidget(), chip);
    enterOn(chip);
    EXPECT_EQ(chipPresses, 1);
    EXPECT_EQ(mainPresses, 0);

    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Backtab);
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(dialog->focusWidget(), cancel);
    enterOn(cancel);
    EXPECT_FALSE(dialog->isVisible()) << "\"Hủy\" chosen with the keyboard cancels";
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(DialogBaseEnter, AnAreaCanSendEnterToItsOwnButton)
{
    auto *row = new QLineEdit;
    auto *add = new QPushButton(QStringLiteral("Thêm"));
    int adds = 0;
    QObject::connect(add, &QPushButton::clicked, [&adds] { ++adds; });
    dialog->body()->addWidget(row);
    dialog->body()->addWidget(add);
    dialog->setEnterAction(row, add);
    ASSERT_TRUE(waitFor([&] { return row->isVisible(); }));
    row->setFocus();
    enterOn(row);
    EXPECT_EQ(adds, 1);
    EXPECT_EQ(mainPresses, 0);
    enterOn(field);
    EXPECT_EQ(mainPresses, 1);
}

// The dialog's main button, disabled by its own submission while it runs, keeps the focus in
// the dialog as a screen's does: a key typed meanwhile lands in no field, a second Enter starts
// nothing, and the button has the focus again once the submission has answered.
TEST_F(DialogBaseEnter, ABusyMainActionKeepsTheFocusUntilItsSubmissionAnswers)
{
    std::optional<SubmitAnswer> running;
    int starts = 0;
    QObject::connect(main, &QPushButton::clicked, dialog, [&] {
        dialog->submitWith(
            [&](const SubmitAnswer &answer) {
                ++starts;
                running = answer;
            },
            [](const QString &) { });
    });
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    field->setFocus();
    typeOnKeyboard(QStringLiteral("7"));
    for (int tabs = 0; tabs < 6 && QApplication::focusWidget() != main; ++tabs)
        pressKey(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), main);

    pressKey(Qt::Key_Return);
    ASSERT_EQ(starts, 1);
    ASSERT_FALSE(main->isEnabled());
    QCoreApplication::processEvents();
    const QWidget *focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == dialog || focus == main)
        << "the focus went to " << (focus ? focus->metaObject()->className() : "nothing");
    typeOnKeyboard(QStringLiteral("5"));
    EXPECT_EQ(field->text(), QStringLiteral("7"));
    pressKey(Qt::Key_Return);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(dialog->isVisible());

    running->refused(QStringLiteral("Không lưu được."));
    EXPECT_TRUE(main->isEnabled());
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == main; }));
    pressKey(Qt::Key_Return);
    EXPECT_EQ(starts, 2);
    running->succeeded();
    EXPECT_FALSE(dialog->isVisible());
}

// The controls of `dialog` in the order Tab visits them, from its first.
QList<QWidget *> tabOrderOf(QDialog *dialog)
{
    QList<QWidget *> order;
    QWidget *widget = dialog;
    do {
        widget = widget->nextInFocusChain();
        if (widget != dialog && dialog->isAncestorOf(widget) && widget->isVisible()
            && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
            order << widget;
    } while (widget != dialog);
    return order;
}

// Tab goes down the payment as it reads: the methods, the cash given and its quick amounts,
// then the actions; a method chosen by keyboard takes Space, and Enter on it pays.
TEST_F(DialogKeys, ThePaymentReadsInTabOrderAndEnterOnAMethodPays)
{
    auto *dialog = new PaymentDialog(25'000, nullptr, screen());
    std::unique_ptr<AppDialog> holder(dialog);
    dialog->show();
    ASSERT_TRUE(waitFor([dialog] { return dialog->isVisible(); }));
    const QList<QWidget *> order = tabOrderOf(dialog);
    const qsizetype transfer = order.indexOf(dialog->methodChip(PaymentMethod::transfer));
    const qsizetype cash = order.indexOf(dialog->cashField()->lineEdit());
    const qsizetype exact = order.indexOf(findButton(dialog, QStringLiteral("Đủ")));
    const qsizetype pay = order.indexOf(dialog->confirmButton());
    EXPECT_TRUE(transfer >= 0 && transfer < cash && cash < exact && exact < pay)
        << transfer << " " << cash << " " << exact << " " << pay;

    QAbstractButton *chip = dialog->methodChip(PaymentMethod::transfer);
    chip->setFocus(Qt::TabFocusReason);
    QTest::keyClick(chip, Qt::Key_Space);
    ASSERT_EQ(dialog->method(), PaymentMethod::transfer);
    QTest::keyClick(chip, Qt::Key_Return);
    EXPECT_TRUE(waitFor([dialog] { return !dialog->isVisible(); }));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->method(), PaymentMethod::transfer);
}

// The expense's "Thêm ảnh" comes before its actions, as it reads.
TEST_F(DialogKeys, TheExpensesPictureButtonComesBeforeItsActions)
{
    std::unique_ptr<AppDialog> holder;
    auto *dialog = make<MoneyEntryDialog>(holder, screen(), services().jobs(), MoneyKind::expense,
        expenseCategories(), QDate(2026, 12, 15));
    const QList<QWidget *> order = tabOrderOf(dialog);
    const qsizetype picture = order.indexOf(findButton(dialog, QStringLiteral("Thêm ảnh")));
    const qsizetype save = order.indexOf(findButton(dialog, QStringLiteral("Lưu phiếu")));
    ASSERT_GE(picture, 0);
    EXPECT_TRUE(save > picture) << picture << " " << save;
}

// What the note dialog's quick notes do with Enter: the tapped note is in the field once, and
// Enter saves it.
TEST_F(DialogKeys, EnterAfterTappingAQuickNoteSavesItOnce)
{
    NoteDialog dialog(QStringLiteral("Đen đá"), QString(), LabelSet::cafe(), screen());
    dialog.show();
    ASSERT_TRUE(waitFor([&] { return dialog.isVisible(); }));
    QTest::mouseClick(findButton(&dialog, QStringLiteral("Ít đá")), Qt::LeftButton);
    ASSERT_EQ(dialog.field()->text(), QStringLiteral("Ít đá"));
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.field()->text(), QStringLiteral("Ít đá"));
}

// A quick note tapped while typing the note: what is typed next goes on in the field, after the
// note, and Space is a space there, not a second tap of the same note.
TEST_F(DialogKeys, KeysTypedAfterTappingAQuickNoteGoOnInTheField)
{
    NoteDialog dialog(QStringLiteral("Đen đá"), QString(), LabelSet::cafe(), screen());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_EQ(QApplication::focusWidget(), dialog.field()->edit());
    QTest::mouseClick(findButton(&dialog, QStringLiteral("Ít đá")), Qt::LeftButton);
    typeOnKeyboard(QStringLiteral(" them sua"));
    EXPECT_EQ(dialog.field()->text(), QStringLiteral("Ít đá them sua"));
    QTest::mouseClick(findButton(&dialog, QStringLiteral("Mang đi")), Qt::LeftButton);
    typeOnKeyboard(QStringLiteral(" 2"));
    EXPECT_EQ(dialog.field()->text(), QStringLiteral("Ít đá them sua, Mang đi 2"));
    pressKey(Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Dialogs that add rows one by one: Enter adds the row, the dialog stays open and the next row
// is typed at once.
TEST_F(DialogKeys, EnterAddsOneOptionAtATimeAndKeepsTheDialogOpen)
{
    const qint64 coffee = addProduct(addCategory(QStringLiteral("Cà phê")), QStringLiteral("Đen đá"), 25'000);
    Product product;
    product.id = coffee;
    product.name = QStringLiteral("Đen đá");
    OptionsDialog dialog(screen(), services(), menu(), product, services().labels(), false);
    dialog.show();
    ASSERT_TRUE(waitFor([&] { return dialog.isVisible() && dialog.isLoaded(); }));
    for (const auto &[name, amount] : {std::pair {u"Size L", u"5000"}, std::pair {u"Thêm shot", u"10000"}}) {
        type(dialog.nameField()->edit(), QString::fromUtf16(name));
        QLineEdit *amountEdit = type(dialog.amountField()->lineEdit(), QString::fromUtf16(amount));
        QTest::keyClick(amountEdit, Qt::Key_Return);
        EXPECT_TRUE(waitFor([&] { return dialog.nameField()->text().isEmpty(); }));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.focusWidget(), dialog.nameField()->edit());
    }
    const QList<ProductOption> options = optionsOf(coffee);
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[0].name, QStringLiteral("Size L"));
    EXPECT_EQ(options[1].priceDeltaVnd, 10'000);
}

TEST_F(DialogKeys, EnterAddsOnePackAtATimeAndKeepsTheDialogOpen)
{
    const qint64 milk = addIngredient(QStringLiteral("Sữa tươi"), QStringLiteral("ml"));
    PacksDialog dialog(screen(), services().jobs(), ingredient(milk), inventory());
    dialog.show();
    ASSERT_TRUE(waitFor([&] { return dialog.isVisible(); }));
    for (const auto &[name, qty] : {std::pair {u"Hộp 1 lít", u"1000"}, std::pair {u"Thùng 12 hộp", u"12000"}}) {
        type(dialog.nameField()->edit(), QString::fromUtf16(name));
        QLineEdit *qtyEdit = type(dialog.qtyField()->lineEdit(), QString::fromUtf16(qty));
        QTest::keyClick(qtyEdit, Qt::Key_Return);
        EXPECT_TRUE(waitFor([&] { return dialog.nameField()->text().isEmpty(); }));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.focusWidget(), dialog.nameField()->edit());
    }
    auto store = inventory();
    EXPECT_EQ(onWorker([store, milk] { return store->packsOf(milk); }).size(), 2);
}

// The range picker is driven by the keyboard as by taps: the calendar has the focus, the arrows
// move over the days, Enter picks the day reached, and Enter on the last day of the range just
// picked keeps it, as "Lưu" does.
class RangePickerKeys : public testing::Test
{
protected:
    void SetUp() override
    {
        ensureThemed();
        screen.show();
    }

    // The centre of the cell showing `day` of the shown month (a day no other month shows).
    static QPoint cellOf(QCalendarWidget *calendar, int day)
    {
        auto *view = calendar->findChild<QTableView *>();
        QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(row, column);
                if (model->data(index).toString() == QString::number(day))
                    return view->visualRect(index).center();
            }
        }
        return {};
    }

    QWidget screen;
    const QDate first {2026, 3, 2};
    const QDate last {2026, 3, 5};
};

TEST_F(RangePickerKeys, ArrowsAndEnterPickTheRangeAndEnterOnItsEndKeepsIt)
{
    DateRangePickerDialog picker(&screen, first, last, first.addYears(-1), QDate(2026, 3, 31));
    picker.show();
    // Active, as the window system makes a dialog that opens: Qt then gives the focus to the
    // first control on its own, so only what the keys do tells the picker apart.
    picker.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
    QWidget *days = picker.calendar()->focusProxy();
    ASSERT_EQ(picker.focusWidget(), days);

    // Enter before any pick starts a range on the day under the cursor; it does not close the
    // picker with the range it opened with.
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_TRUE(picker.isVisible());
    EXPECT_EQ(picker.firstDay(), last);
    EXPECT_FALSE(picker.lastDay().isValid());

    QTest::keyClick(days, Qt::Key_Down); // a week later
    EXPECT_EQ(picker.calendar()->selectedDate(), QDate(2026, 3, 12));
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_TRUE(picker.isVisible());
    EXPECT_EQ(picker.lastDay(), QDate(2026, 3, 12));

    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.firstDay(), QDate(2026, 3, 5));
    EXPECT_EQ(picker.lastDay(), QDate(2026, 3, 12));
}

TEST_F(RangePickerKeys, EnterAfterTappingTheEndDayKeepsTheRange)
{
    DateRangePickerDialog picker(&screen, first, last, first.addYears(-1), QDate(2026, 3, 31));
    picker.show();
    ASSERT_TRUE(waitFor([&] { return picker.isVisible(); }));
    QWidget *viewport = picker.calendar()->findChild<QTableView *>()->viewport();
    for (const int day : {18, 20}) {
        const QPoint cell = cellOf(picker.calendar(), day);
        ASSERT_FALSE(cell.isNull()) << day;
        QTest::mouseClick(viewport, Qt::LeftButton, {}, cell);
    }
    ASSERT_EQ(picker.firstDay(), QDate(2026, 3, 18));
    ASSERT_EQ(picker.lastDay(), QDate(2026, 3, 20));
    QTest::keyClick(picker.focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.firstDay(), QDate(2026, 3, 18));
    EXPECT_EQ(picker.lastDay(), QDate(2026, 3, 20));
}
