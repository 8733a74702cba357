/*
 * Holds two modal dialogs of the stock screens. The ingredient dialog collects its fields, checks
 * them in submit() and hands them over once, either to the given save function or back to the
 * caller. The packs dialog has no final save: adding or removing a pack runs as a database job,
 * and when it succeeds load() reads the list again and showPacks() draws it anew. The free
 * functions at the end of both parts run the dialogs and return when they close.
 */
#include "features/inventory/ingredient_dialogs.h"

#include "ui/page_scaffold.h"
#include "ui/theme.h"
#include "data/repositories/inventory_repository.h"
#include "domain/money.h"
#include "ui/app_icons.h"
#include "features/settings/limited_text_field.h"
#include "ui/modal_windows.h"
#include "ui/quantity_field.h"
#include "ui/jobs.h"
#include "ui/wrapped_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

constexpr int kDialogWidth = 440;

} // namespace

// ---- Ingredient

IngredientDialog::IngredientDialog(
    QWidget *parent, const std::optional<Ingredient> &editing, const LabelSet &labels, Save save,
    std::optional<Jobs> jobs)
    : AppDialog(parent,
          editing ? QStringLiteral("Sửa ") + labels.ingredientLc()
                  : labels.ingredient() + QStringLiteral(" mới"),
          kDialogWidth)
    , name_(new LimitedTextField(
          QStringLiteral("Tên ") + labels.ingredientLc()
              + (labels.isCafe() ? QStringLiteral(" (vd. Cà phê hạt)") : QString()),
          80,
          true))
    , unit_(new LimitedTextField(QStringLiteral("Đơn vị dùng nhỏ nhất (g, ml, cái...)"), 12, false))
    , min_(new QuantityField(QStringLiteral("Ngưỡng tồn tối thiểu (để trống = không đặt)"), QString()))
    , error_(wrappedLabel(QString(), TextRole::error))
    , save_(std::move(save))
    , jobs_(std::move(jobs))
{
    askBeforeDiscardingInput();
    setObjectName(QStringLiteral("ingredientDialog"));
    body()->setSpacing(12);
    body()->addWidget(name_);
    body()->addWidget(unit_);
    body()->addWidget(min_);
    body()->addWidget(error_);
    // Takes no room until submit() or a refused save has something to say.
    error_->hide();

    if (editing) {
        name_->setText(editing->name);
        unit_->setText(editing->unit);
        // A threshold of 0 means none is set, so the field stays empty, in line with its caption.
        if (editing->minStock != 0)
            min_->setText(QString::number(editing->minStock));
        unit_->setHelper(QStringLiteral("Không đổi được đơn vị sau khi tạo"));
        // A disabled field still returns its text, so submit() and input() go on working with the
        // existing unit.
        unit_->setEnabled(false);
    } else {
        unit_->setHelper(QStringLiteral("Định lượng ") + labels.recipeLc()
            + QStringLiteral(" tính theo đơn vị này"));
    }
    // The threshold is counted in the unit being typed.
    min_->setUnit(unit_->text().trimmed());
    // Connected after the fields were filled, so the existing unit did not pass through here; the
    // call just above hands it over.
    connect(unit_->edit(), &QLineEdit::textChanged, this,
        [this](const QString &unit) { min_->setUnit(unit.trimmed()); });
    setInitialFocus(name_->edit());

    connect(addButton(QStringLiteral("Hủy"), ButtonVariant::text), &QPushButton::clicked, this,
        &QDialog::reject);
    connect(addButton(QStringLiteral("Lưu"), ButtonVariant::filled), &QPushButton::clicked, this,
        &IngredientDialog::submit);
}

IngredientInput IngredientDialog::input() const
{
    // Filled by position: the threshold comes first in IngredientInput. The texts are passed on
    // untrimmed.
    return {min_->quantity(), name_->text(), unit_->text()};
}

void IngredientDialog::submit()
{
    // The field itself explains what is unclear about the number, so nothing is added to error_
    // and nothing is saved.
    if (min_->explainIfUnclear())
        return;
    // Text made of spaces alone counts as empty.
    if (name_->text().trimmed().isEmpty() || unit_->text().trimmed().isEmpty()) {
        error_->setText(QStringLiteral("Cần nhập tên và đơn vị dùng."));
        error_->show();
        return;
    }
    // Clears the message of an earlier attempt, so it does not stand there while the new one runs.
    error_->hide();
    // The callback shows a refusal in the same label as the check above, with the typed text left
    // in place.
    saveOrAccept(jobs_, save_, input(),
        [this](const QString &sentence) {
            error_->setText(sentence);
            error_->show();
        });
}

std::optional<IngredientInput> askIngredient(QWidget *parent,
    const std::optional<Ingredient> &editing, const LabelSet &labels, IngredientDialog::Save save,
    std::optional<Jobs> jobs)
{
    ScopedDialog<IngredientDialog> dialog(
        parent, editing, labels, std::move(save), std::move(jobs));
    // Cancelling gives no value, which the caller can tell apart from an input with empty parts.
    if (!dialog.exec())
        return std::nullopt;
    // The fields are read after the dialog has closed; the scoped dialog still exists until this
    // function returns.
    return dialog->input();
}

// ---- Packs

PacksDialog::PacksDialog(QWidget *parent, const Jobs &jobs, Ingredient ingredient,
    std::shared_ptr<InventoryRepository> store)
    : AppDialog(parent, QStringLiteral("Quy cách nhập: ") + ingredient.name, kDialogWidth)
    , jobs_(jobs)
    , ingredient_(std::move(ingredient))
    , store_(std::move(store))
    , list_(new QVBoxLayout)
    , name_(new LimitedTextField(QStringLiteral("Tên quy cách"), 60, false))
    , qty_(new QuantityField(QStringLiteral("Quy đổi ra"), ingredient_.unit))
{
    setObjectName(QStringLiteral("packsDialog"));
    body()->setSpacing(12);
    body()->addWidget(wrappedLabel(QStringLiteral("Ví dụ: \"Thùng 24 hộp\" = 24.000 ml. Khi nhập "
                                                  "kho chọn quy cách rồi nhập số thùng."),
        TextRole::bodySmall));
    list_->setSpacing(0);
    body()->addLayout(list_);
    body()->addWidget(dividerLine());
    body()->addWidget(name_);
    body()->addWidget(qty_);
    setInitialFocus(name_->edit());

    connect(addButton(QStringLiteral("Đóng"), ButtonVariant::text), &QPushButton::clicked, this,
        &QDialog::reject);
    connect(addButton(QStringLiteral("Thêm quy cách"), ButtonVariant::filled),
        &QPushButton::clicked, this, &PacksDialog::add);
    // Shows the "none yet" line until the first read answers. showPacks() also marks the list as
    // loaded, so the flag has to be put back to false after it and before load().
    showPacks({});
    loaded_ = false;
    load();
}

void PacksDialog::load()
{
    // The job captures the store and the id by value, not the dialog, so the read does not touch
    // widgets and keeps the store alive while it runs.
    jobs_.db(
        this, [store = store_, id = ingredient_.id] { return store->packsOf(id); },
        [this](QList<IngredientPack> packs) { showPacks(std::move(packs)); });
}

void PacksDialog::showPacks(QList<IngredientPack> packs)
{
    packs_ = std::move(packs);
    loaded_ = true;
    // takeAt() hands over the layout item but a layout item does not own its widget, so both are
    // deleted. Without the first delete the old rows would stay visible under the new ones.
    while (QLayoutItem *item = list_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (packs_.isEmpty()) {
        list_->addWidget(wrappedLabel(QStringLiteral("Chưa có quy cách."), TextRole::bodyMedium));
        return;
    }
    for (const IngredientPack &pack : std::as_const(packs_)) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("pack-") + QString::number(pack.id));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 4, 0, 4);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *title = new QLabel(pack.name);
        // Pack names are typed by people, so they are shown literally and not read as markup.
        title->setTextFormat(Qt::PlainText);
        texts->addWidget(title);
        texts->addWidget(wrappedLabel(
            QStringLiteral("= ") + moneyText(pack.qtyBase) + u' ' + ingredient_.unit,
            TextRole::bodySmall));
        layout->addLayout(texts, 1);
        auto *remove = new QToolButton;
        remove->setIcon(appIcon(AppIcon::trash, QColor(scheme::onSurfaceVariant)));
        remove->setToolTip(QStringLiteral("Xóa quy cách"));
        remove->setMinimumSize(44, 44);
        // The id is copied, since the click comes after the loop has ended. `this->` is required
        // because the local button named `remove` hides the method.
        connect(remove, &QToolButton::clicked, this, [this, id = pack.id] { this->remove(id); });
        layout->addWidget(remove);
        list_->addWidget(row);
    }
}

QStringList PacksDialog::shownTexts() const
{
    QStringList texts;
    for (int i = 0; i < list_->count(); ++i) {
        if (const QWidget *widget = list_->itemAt(i)->widget()) {
            // The line for an empty list is itself a label, and findChildren() looks only below a
            // widget, so it needs its own test. Pack rows are plain widgets whose labels are found
            // as children.
            if (const auto *label = qobject_cast<const QLabel *>(widget))
                texts << label->text();
            for (const QLabel *label : widget->findChildren<QLabel *>())
                texts << label->text();
        }
    }
    return texts;
}

void PacksDialog::add()
{
    // Only the quantity is checked here; the name goes to the store as typed.
    if (qty_->explainIfUnclear())
        return;
    // Read here, before the job starts, so that the job works on copies and not on the fields.
    const qint64 qty = qty_->quantity();
    jobs_.db(
        this,
        [store = store_, id = ingredient_.id, name = name_->text(), qty] {
            return store->addPack(id, name, qty);
        },
        [this](qint64) {
            // Runs with the result of addPack(), so the fields are emptied after the write
            // succeeded and a refused pack keeps what was typed. The result is not used, because
            // load() fetches the whole list.
            name_->setText(QString());
            qty_->setText(QString());
            load();
            // The next pack is typed at once.
            name_->edit()->setFocus();
        });
}

// The row stays until the removal has succeeded and load() has brought the new list, so the dialog
// keeps showing what is stored.
void PacksDialog::remove(qint64 packId)
{
    // Through the worker like every write, so a refusal shows as a notice and never escapes
    // the button's slot.
    jobs_.db(
        this, [store = store_, packId] { store->removePack(packId); }, [this] { load(); });
}

void showPacksDialog(QWidget *parent, const Jobs &jobs, const Ingredient &ingredient,
    std::shared_ptr<InventoryRepository> store)
{
    ScopedDialog<PacksDialog> dialog(parent, jobs, ingredient, std::move(store));
    // The result is ignored: changes were written as they were made, so closing has nothing left
    // to save or undo.
    dialog.exec();
}
