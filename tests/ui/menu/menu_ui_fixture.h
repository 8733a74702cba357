#pragma once

#include "data/repositories/menu_repository.h"
#include "features/menu/menu_list.h"
#include "inventory/inventory_ui_fixture.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

// The owner signed in, with builders for the menu and helpers that answer the screen's
// dialogs the way a person would.
class MenuUiFixture : public InventoryUiFixture
{
protected:
    // Starts from an empty menu: the shell seeds a sample one into a new shop.
    void SetUp() override
    {
        InventoryUiFixture::SetUp();
        AppDatabase &db = *services().database();
        onWorker([&db] {
            for (const char *table : {"product_options", "products", "categories", "dining_tables"})
                db.customUpdate(QStringLiteral("DELETE FROM ") + QLatin1StringView(table), {},
                    {QLatin1StringView(table)});
        });
    }

    std::shared_ptr<MenuRepository> menu() { return services().stores()->menu(); }

    qint64 addCategory(const QString &name)
    {
        auto store = menu();
        return onWorker([=] { return store->addCategory(name); });
    }
    qint64 addProduct(qint64 category, const QString &name, qint64 price)
    {
        auto store = menu();
        return onWorker([=] { return store->addProduct(category, name, price); });
    }
    QList<ProductOption> optionsOf(qint64 product)
    {
        auto store = menu();
        return onWorker([=] { return store->optionsOf(product); });
    }

    // Types `text` into the next dialog's first line field and presses `button`.
    static void answerPrompt(const QString &text, const QString &button = QStringLiteral("Lưu"))
    {
        whenModalOpens([text, button](QDialog *dialog) {
            auto *edit = dialog->findChild<QLineEdit *>();
            edit->setText(text);
            findButton(dialog, button)->click();
        });
    }
    // Types `text` into the next prompt and saves it. The store refuses it, so the prompt stays
    // open: the sentence under the field goes to `refusal` and what the field still holds to
    // `kept`, then the prompt is cancelled.
    void refusePrompt(const QString &text)
    {
        refusal.clear();
        kept.clear();
        whenModalOpens([this, text](QDialog *dialog) {
            auto *edit = dialog->findChild<QLineEdit *>();
            edit->setText(text);
            findButton(dialog, QStringLiteral("Lưu"))->click();
            auto *error = dialog->findChild<QLabel *>(QStringLiteral("promptError"));
            waitFor([error] { return error->isVisible(); });
            refusal = error->text();
            kept = edit->text();
            findButton(dialog, QStringLiteral("Hủy"))->click();
        });
    }
    // Presses `button` in the next dialog and remembers its texts.
    void pressInNextDialog(const QString &button)
    {
        whenModalOpens([this, button](QDialog *dialog) {
            seen.clear();
            for (const QLabel *label : dialog->findChildren<QLabel *>())
                seen.append(label->text());
            findButton(dialog, button)->click();
        });
    }

    static QStringList titles(const MenuListModel *model)
    {
        QStringList out;
        for (const MenuListRow &row : model->rows())
            out.append(row.title);
        return out;
    }

    // Clicks button `button` of row `row` of a menu list with the mouse.
    static void clickRowButton(QListView *list, int row, int button)
    {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        const QPoint at = menuDelegateOf(list)->buttonRect(rect, button).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    QStringList seen;
    QString refusal;
    QString kept;
};
