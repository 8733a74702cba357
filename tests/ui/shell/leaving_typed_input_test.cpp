// A screen holding typed input not saved asks before it is left, whichever way out the person
// takes: Escape, the back arrow or the window's close. The question opens on staying: Enter keeps
// the screen with everything typed; "Bỏ thay đổi" leaves.

#include "main_window.h"
#include "shell_fixture.h"

#include "app/stack_router.h"
#include "data/repositories/inventory_repository.h"
#include "features/inventory/stock_count_page.h"
#include "features/printer_settings/receipt_settings_page.h"
#include "features/settings/labels_page.h"
#include "features/settings/limited_text_field.h"
#include "features/settings/shop_profile_page.h"
#include "features/staff/security_section.h"
#include "features/staff/staff_page.h"
#include "keyboard_support.h"
#include "services/paths.h"
#include "services/store_graph.h"
#include "ui/quantity_field.h"
#include "widget_test_support.h"
#include "window_input.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

enum class WayOut
{
    escape,
    backArrow,
    windowClose,
};

struct LeavingCase
{
    const char *name;
    QString path;
    WayOut way;
};

void PrintTo(const LeavingCase &c, std::ostream *out)
{
    *out << c.name;
}

QLineEdit *typeACount(QWidget *screen)
{
    auto *page = qobject_cast<StockCountPage *>(screen);
    if (!page)
        return nullptr;
    QuantityField *field = nullptr;
    if (!waitFor([&] { return (field = page->findChild<QuantityField *>()) != nullptr; }))
        return nullptr;
    clickAt(field->lineEdit());
    typeOnKeyboard(QStringLiteral("7"));
    return field->lineEdit();
}

QLineEdit *typeAtTheEnd(QLineEdit *edit)
{
    clickAt(edit);
    pressKey(Qt::Key_End);
    typeOnKeyboard(QStringLiteral("x"));
    return edit;
}

QLineEdit *typeAWord(QWidget *screen)
{
    auto *page = qobject_cast<LabelsPage *>(screen);
    if (!page || !waitFor([&] { return page->isLoaded(); }))
        return nullptr;
    return typeAtTheEnd(page->field(LabelKey::product)->edit());
}

QLineEdit *typeAShopName(QWidget *screen)
{
    auto *page = qobject_cast<ShopProfilePage *>(screen);
    if (!page || !waitFor([&] { return page->isFilled(); }))
        return nullptr;
    return typeAtTheEnd(page->field(ShopProfilePage::Field::name)->edit());
}

QLineEdit *typeAThanksLine(QWidget *screen)
{
    auto *page = qobject_cast<ReceiptSettingsPage *>(screen);
    if (!page || !waitFor([&] { return page->isLoaded(); }))
        return nullptr;
    return typeAtTheEnd(page->field(ReceiptSettingsPage::Field::thanks)->edit());
}

QLineEdit *typeInto(const QString &path, QWidget *screen)
{
    if (path == paths::stockCount)
        return typeACount(screen);
    if (path == paths::labels)
        return typeAWord(screen);
    if (path == paths::receipt)
        return typeAThanksLine(screen);
    return typeAShopName(screen);
}

class LeavingTypedInput : public testing::TestWithParam<LeavingCase>
{
protected:
    void SetUp() override
    {
        window = showMainWindow(shell, QSize(1024, 600), StaffRole::owner);
        ASSERT_NE(window, nullptr);
        const std::shared_ptr<InventoryRepository> stock = shell.services().stores()->inventory();
        shell.onWorker(
            [stock] { stock->addIngredient(QStringLiteral("Gạo"), QStringLiteral("kg"), 0); });
    }

    // Takes the way out of the case; `answer` is given the question, if one opens, from inside
    // it. Returns the question's words (empty when none was asked).
    QString leave(std::function<void(QDialog *)> answer)
    {
        QString asked;
        const QPointer<QTimer> wait = whenModalOpens([&asked, answer](QDialog *question) {
            for (const QLabel *label : question->findChildren<QLabel *>())
                asked += label->text();
            answer(question);
        });
        QWidget *screen = window->router().currentScreen();
        switch (GetParam().way) {
        case WayOut::escape:
            pressKey(Qt::Key_Escape);
            break;
        case WayOut::backArrow:
            clickAt(screen->findChild<QToolButton *>(QStringLiteral("backButton")));
            break;
        case WayOut::windowClose:
            window->close();
            break;
        }
        waitFor([&] { return !asked.isEmpty() && !QApplication::activeModalWidget(); });
        // A wait no question ended holds `asked`: called off, it cannot act on a question asked
        // later in this test or in another.
        delete wait.data();
        QApplication::setActiveWindow(window.get());
        return asked;
    }

    bool left() const
    {
        return GetParam().way == WayOut::windowClose
            ? !window->isVisible()
            : window->router().location() == paths::home;
    }

    ShellFixture shell;
    std::unique_ptr<KorvaneApp> window;
};

TEST_P(LeavingTypedInput, AsksOpeningOnStayingThenLeavesOnlyWhenTold)
{
    const LeavingCase c = GetParam();
    window->router().push(c.path);
    ASSERT_EQ(window->router().location(), c.path);
    QWidget *screen = window->router().currentScreen();
    QLineEdit *typed = typeInto(c.path, screen);
    ASSERT_NE(typed, nullptr);
    const QString text = typed->text();
    ASSERT_FALSE(text.isEmpty());

    // Enter on the question as it opens keeps the screen and what was typed.
    const QString asked = leave([](QDialog *) { pressKey(Qt::Key_Return); });
    EXPECT_TRUE(asked.contains(QStringLiteral("chưa được"))) << "asked: " << asked.toStdString();
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(window->router().location(), c.path);
    EXPECT_EQ(typed->text(), text);

    leave([](QDialog *question) { clickAt(findButton(question, QStringLiteral("Bỏ thay đổi"))); });
    EXPECT_TRUE(waitFor([&] { return left(); }));
}

INSTANTIATE_TEST_SUITE_P(Screens, LeavingTypedInput,
    testing::Values(LeavingCase {"countsByEscape", paths::stockCount, WayOut::escape},
        LeavingCase {"countsByTheBackArrow", paths::stockCount, WayOut::backArrow},
        LeavingCase {"countsByTheWindowsClose", paths::stockCount, WayOut::windowClose},
        LeavingCase {"tradeWordsByTheWindowsClose", paths::labels, WayOut::windowClose},
        LeavingCase {"shopDetailsByEscape", paths::shopProfile, WayOut::escape},
        LeavingCase {"shopDetailsByTheWindowsClose", paths::shopProfile, WayOut::windowClose},
        LeavingCase {"receiptTemplateByTheBackArrow", paths::receipt, WayOut::backArrow}),
    [](const auto &info) { return std::string(info.param.name); });

// Escape closes the nearest open thing first: on a drop-down's open list (opened by a click or
// by Alt+Down) it closes the list alone, the screen stays, and nothing is asked; the next Escape
// leaves the screen.
struct OpenListCase
{
    const char *name;
    QString path;
    std::function<QComboBox *(QWidget *screen)> box;
};

void PrintTo(const OpenListCase &c, std::ostream *out)
{
    *out << c.name;
}

class EscapeOnAnOpenList : public testing::TestWithParam<OpenListCase>
{
protected:
    void SetUp() override
    {
        window = showMainWindow(shell, QSize(1024, 600), StaffRole::owner);
        ASSERT_NE(window, nullptr);
    }

    ShellFixture shell;
    std::unique_ptr<KorvaneApp> window;
};

TEST_P(EscapeOnAnOpenList, ClosesTheListOnlyThenTheScreen)
{
    const OpenListCase c = GetParam();
    window->router().push(c.path);
    // Gone with its screen should Escape leave the screen.
    QPointer<QComboBox> box;
    ASSERT_TRUE(waitFor([&] {
        box = c.box(window->router().currentScreen());
        return box && box->isVisible() && box->isEnabled();
    }));
    int asked = 0;
    const QPointer<QTimer> wait = whenModalOpens([&asked](QDialog *question) {
        ++asked;
        question->reject();
    });
    // Never asked, the wait would outlive `asked` and turn away another test's question.
    const auto callOff = qScopeGuard([&wait] { delete wait.data(); });
    // Scrolled into sight, as a person scrolls to it.
    for (QWidget *w = box->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w))
            area->ensureWidgetVisible(box);
    }
    const QString chosen = box->currentText();
    for (const char *opened : {"by a click", "by Alt+Down"}) {
        SCOPED_TRACE(opened);
        if (box->hasFocus())
            pressKey(Qt::Key_Down, Qt::AltModifier);
        else
            clickAt(box);
        ASSERT_TRUE(waitFor([box] { return box->view()->isVisible(); }));
        pressKey(Qt::Key_Escape);
        EXPECT_TRUE(waitFor([box] { return !box || !box->view()->isVisible(); }));
        QCoreApplication::processEvents();
        ASSERT_EQ(window->router().location(), c.path);
        ASSERT_TRUE(box);
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(box->currentText(), chosen);
        ASSERT_TRUE(box->hasFocus());
    }

    pressKey(Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return window->router().location() == paths::home; }));
    EXPECT_EQ(asked, 0);
}

QComboBox *templatesOfTheTradeWords(QWidget *screen)
{
    auto *page = qobject_cast<LabelsPage *>(screen);
    return page && page->isLoaded() ? page->templateChoice() : nullptr;
}

QComboBox *autoLockOfTheSecuritySection(QWidget *screen)
{
    auto *page = qobject_cast<StaffPage *>(screen);
    return page && page->security()->stored() ? page->security()->autoLockChoice() : nullptr;
}

INSTANTIATE_TEST_SUITE_P(Screens, EscapeOnAnOpenList,
    testing::Values(OpenListCase {"templatesOfTheTradeWords", paths::labels, templatesOfTheTradeWords},
        OpenListCase {"autoLockOfTheSecuritySection", paths::staff, autoLockOfTheSecuritySection}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
