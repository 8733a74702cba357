/*
 * Two dialogs for the menu: one edits a product's name and price, the other lists a product's
 * options and adds or removes them. ProductDialog checks its fields, keeps the result as its input
 * and passes it on to be saved; askProduct() runs it and returns that input, or nothing when it is
 * cancelled. OptionsDialog stays open and works on the store directly: its buttons start database
 * jobs, while the list is redrawn from a live query and not by the jobs' callbacks. Failures come
 * back as sentences from menuFailureText() and leave the typed text in place.
 */
#include "features/menu/menu_dialogs.h"

#include "services/app_services.h"
#include "data/repositories/menu_repository.h"
#include "domain/money.h"
#include "features/inventory/recipe_dialog.h"
#include "features/menu/menu_list.h"
#include "features/settings/limited_text_field.h"
#include "ui/modal_windows.h"
#include "ui/money_field.h"
#include "ui/notice_host.h"
#include "ui/page_scaffold.h"
#include "ui/jobs.h"
#include "ui/style_roles.h"
#include "ui/wrapped_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

namespace {

constexpr int kProductWidth = 360;
constexpr int kOptionsWidth = 440;
// The rows of options shown before the list scrolls.
constexpr int kOptionRowsShown = 3;
constexpr int kProductNameMax = 150;
constexpr int kOptionNameMax = 100;

} // namespace

// ---- Product

ProductDialog::ProductDialog(
    QWidget *parent, const std::optional<Product> &editing, const LabelSet &labels, Save save,
    std::optional<Jobs> jobs)
    : AppDialog(parent,
          editing ? QStringLiteral("Sửa ") + labels.lc(LabelKey::product) : labels.addItem(),
          kProductWidth)
    , labels_(labels)
    , name_(new LimitedTextField(
          QStringLiteral("Tên ") + labels.lc(LabelKey::product), kProductNameMax, false))
    , price_(new MoneyField(QStringLiteral("Giá")))
    , error_(wrappedLabel(QString(), TextRole::error))
    , save_(std::move(save))
    , jobs_(std::move(jobs))
{
    // Reached through the dialog's base class, before any field is filled, so it applies to a new
    // product and to an edited one alike.
    askBeforeDiscardingInput();
    setObjectName(QStringLiteral("productDialog"));
    body()->setSpacing(12);
    body()->addWidget(name_);
    body()->addWidget(price_);
    body()->addWidget(error_);
    error_->hide();
    if (editing) {
        name_->setText(editing->name);
        // The price goes in as bare digits, 25000 for example, with no separators or currency sign
        // added here.
        price_->setText(QString::number(editing->priceVnd));
    }
    setInitialFocus(name_->edit());
    connect(addButton(QStringLiteral("Hủy"), ButtonVariant::text), &QPushButton::clicked, this,
        &QDialog::reject);
    connect(addButton(QStringLiteral("Lưu"), ButtonVariant::filled), &QPushButton::clicked, this,
        &ProductDialog::submit);
}

void ProductDialog::submit()
{
    // The name is trimmed before the check, so one made of spaces counts as empty. When both
    // fields are wrong only the name is reported; the price message follows once the name is
    // filled in.
    const QString name = name_->text().trimmed();
    const std::optional<Money> price = Money::tryParse(price_->text());
    if (name.isEmpty()) {
        error_->setText(QStringLiteral("Tên ") + labels_.lc(LabelKey::product)
            + QStringLiteral(" không được để trống"));
    } else if (!price) {
        error_->setText(QStringLiteral("Nhập giá hợp lệ"));
    } else {
        // Stored before the save starts, because askProduct() reads it through input() after the
        // dialog has closed.
        input_ = {name, price->amount()};
        error_->hide();
        saveOrAccept(jobs_, save_, input_,
            [this](const QString &sentence) {
                error_->setText(sentence);
                error_->show();
            },
            menuFailureText);
        // Skips the show() below: with valid input the error label stays hidden unless the save
        // reports a failure through the callback.
        return;
    }
    error_->show();
}

std::optional<ProductInput> askProduct(QWidget *parent, const std::optional<Product> &editing,
    const LabelSet &labels, ProductDialog::Save save, std::optional<Jobs> jobs)
{
    ScopedDialog<ProductDialog> dialog(parent, editing, labels, std::move(save), std::move(jobs));
    // Any way of closing the dialog other than accepting it gives no input.
    if (!dialog.exec())
        return std::nullopt;
    return dialog->input();
}

// ---- Options

OptionsDialog::OptionsDialog(QWidget *parent, AppServices &services,
    std::shared_ptr<MenuRepository> store, Product product, const LabelSet &labels,
    bool withRecipes)
    : AppDialog(parent, labels.option() + QStringLiteral(": ") + product.name, kOptionsWidth)
    , services_(services)
    , store_(std::move(store))
    , product_(std::move(product))
    , labels_(labels)
    , model_(new MenuListModel)
    , empty_(wrappedLabel(QStringLiteral("Chưa có ") + labels.optionLc() + u'.', TextRole::bodyMedium))
    , name_(new LimitedTextField(QStringLiteral("Tên ") + labels.optionLc()
              + QStringLiteral(" (vd. Size L)"), kOptionNameMax, false))
    , amount_(new MoneyField(QStringLiteral("Chênh lệch giá")))
    , minus_(new QPushButton(QStringLiteral("Trừ bớt")))
    , add_(nullptr)
{
    setObjectName(QStringLiteral("optionsDialog"));
    body()->setSpacing(12);
    body()->addWidget(wrappedLabel(QStringLiteral("Chọn khi bán, giá cộng thêm (hoặc trừ bớt) vào giá ")
            + labels.lc(LabelKey::product) + u'.',
        TextRole::bodyMedium));

    // The order of this list fixes the button indexes the click handler gets: with recipes 0 is
    // the recipe and 1 the removal, without them 0 is the removal. A button added here needs its
    // case there.
    QList<RowButton> buttons;
    if (withRecipes)
        buttons.append({AppIcon::checklist, labels.recipe() + u' ' + labels.optionLc()});
    buttons.append({AppIcon::trash, QStringLiteral("Xóa ") + labels.optionLc()});
    list_ = makeMenuList(QStringLiteral("optionList"), model_, buttons, false);
    // The list has a fixed room, scrolled beyond a few rows, so the form under it stays where
    // it is as options are added and removed.
    auto *rows = new QWidget;
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->addWidget(list_);
    rowsLayout->addWidget(empty_, 0, Qt::AlignTop);
    // Applies the style to the list now, so that the font measured on the next line is the one it
    // will be drawn with.
    list_->ensurePolished();
    rows->setFixedHeight(kOptionRowsShown * MenuRowDelegate::rowHeight(list_->font(), true));
    body()->addWidget(rows);
    connect(menuDelegateOf(list_), &MenuRowDelegate::buttonClicked, this,
        [this, withRecipes](int row, int button) {
            const qint64 id = model_->rows().value(row).id;
            if (withRecipes && button == 0)
                openRecipe(id);
            else
                remove(id);
        });

    body()->addWidget(dividerLine());
    body()->addWidget(name_);
    auto *amountRow = new QHBoxLayout;
    amountRow->setSpacing(12);
    amountRow->addWidget(amount_, 1);
    minus_->setObjectName(QStringLiteral("minusChip"));
    minus_->setCheckable(true);
    // Push buttons in a dialog are auto-default, so Enter could press this toggle; switched off,
    // it reacts only when used itself.
    minus_->setAutoDefault(false);
    setButtonVariant(minus_, ButtonVariant::chip);
    amountRow->addWidget(minus_, 0, Qt::AlignBottom);
    body()->addLayout(amountRow);
    setInitialFocus(name_->edit());

    connect(addButton(QStringLiteral("Đóng"), ButtonVariant::text), &QPushButton::clicked, this,
        &QDialog::reject);
    add_ = addButton(QStringLiteral("Thêm ") + labels.optionLc(), ButtonVariant::filled);
    connect(add_, &QPushButton::clicked, this, &OptionsDialog::add);

    // Uses the member, since the parameter `product` was moved from in the initialiser list. The
    // title could still read the parameter because the base class is built before the members.
    options_ = store_->watchOptions(product_.id);
    connect(options_.get(), &LiveQueryBase::changed, this, &OptionsDialog::showOptions);
    // Draws what the query holds already; changed covers what comes later.
    showOptions();
}

OptionsDialog::~OptionsDialog() = default;

bool OptionsDialog::isLoaded() const
{
    // True as soon as a result has arrived, also when the product has no options.
    return !options_->isLoading();
}

void OptionsDialog::showOptions()
{
    QList<MenuListRow> rows;
    for (const ProductOption &option : options_->value().value_or(QList<ProductOption>())) {
        // The sign is written separately from the amount: -5000 gives "-" and 5000, while 0 counts
        // as an addition and gets "+".
        const qint64 delta = option.priceDeltaVnd;
        const QString sign = delta < 0 ? QStringLiteral("-") : QStringLiteral("+");
        // The magnitude of the most negative amount does not fit; no real difference is that.
        const qint64 magnitude = delta < 0 && delta != std::numeric_limits<qint64>::min() ? -delta
            : std::max<qint64>(delta, 0);
        rows.append({option.id, option.name, sign + Money(magnitude).format()});
    }
    // Has to be compared before setRows(), which replaces the old count.
    const bool grew = rows.size() > model_->rowCount();
    model_->setRows(rows);
    list_->setVisible(!rows.isEmpty());
    // While the first result is loading both the list and this text are hidden, so the dialog does
    // not claim there are no options before it knows.
    empty_->setVisible(rows.isEmpty() && !options_->isLoading());
    // A new option is the last one: bring it into view.
    if (grew)
        list_->scrollToBottom();
}

void OptionsDialog::add()
{
    const QString name = name_->text().trimmed();
    // An amount the field calls unclear stops here with the field's own explanation, so it is not
    // silently saved as 0.
    if (name.isEmpty() || amount_->explainIfUnclear())
        return;
    const std::optional<Money> typed = Money::tryParse(amount_->text());
    // An amount that does not parse counts as no difference in price. With 5000 typed and "Trừ
    // bớt" checked, the stored difference is -5000.
    qint64 delta = typed ? typed->amount() : 0;
    if (minus_->isChecked())
        delta = -delta;
    // A refused option keeps what was typed, with the reason under the name.
    name_->setError(std::nullopt);
    // The job captures copies and a share of the store, not the dialog, so it reads no widget
    // while it works. The callbacks do use the dialog, which is passed as the job's context.
    services_.jobs().db(
        this, [store = store_, id = product_.id, name, delta] { store->addOption(id, name, delta); },
        [this] {
            name_->setText(QString());
            amount_->setText(QString());
            // "Trừ bớt" belongs to the option just added; the next one starts as an addition.
            minus_->setChecked(false);
            // The next option is typed at once.
            name_->edit()->setFocus();
        },
        [this](std::exception_ptr error) { name_->setError(menuFailureText(error)); });
}

void OptionsDialog::remove(qint64 optionId)
{
    // Success needs no action here: the row goes when the live query reports the options again
    // through showOptions().
    services_.jobs().db(
        this, [store = store_, optionId] { store->deactivateOption(optionId); }, [] {},
        [this](std::exception_ptr error) { showErrorNotice(this, menuFailureText(error)); });
}

void OptionsDialog::openRecipe(qint64 optionId)
{
    // The row is looked up by id, as the list may have been redrawn in the meantime; an option no
    // longer listed opens nothing. Its title is needed for the recipe window's heading.
    const int row = model_->rowOf(optionId);
    if (row < 0)
        return;
    showRecipeDialog(this, services_,
        labels_.recipe() + u' ' + labels_.optionLc() + QStringLiteral(": ") + model_->rows()[row].title,
        RecipeTarget {std::nullopt, optionId, std::nullopt});
}
