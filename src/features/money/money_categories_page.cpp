/*
 * Lists the income and expense categories and edits the opening balances of the book. The
 * categories come from a live query on their table, so adding, renaming and hiding just write to
 * the store and leave the redraw to showCategories. The opening balances are instead read once by
 * loadOpening, and their form stays hidden, and saving refused, until that read has succeeded.
 * Without a database or store the page is still laid out, but nothing is loaded or written.
 */
#include "features/money/money_categories_page.h"

#include "services/app_services.h"
#include "services/router.h"
#include "ui/page_scaffold.h"
#include "services/store_graph.h"
#include "ui/theme.h"
#include "data/db/app_database.h"
#include "data/repositories/money_repository.h"
#include "domain/date_texts.h"
#include "domain/money.h"
#include "features/money/day_picker.h"
#include "features/money/money_icons.h"
#include "ui/async_body.h"
#include "ui/money_field.h"
#include "ui/notice_host.h"
#include "ui/prompt_text.h"
#include "ui/range_bar.h"
#include "ui/jobs.h"
#include "ui/style_roles.h"
#include "ui/wrapped_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kMaxWidth = 720;
constexpr int kMargin = 24;

// Lower case because the word ends a dialog title, as in "Thêm danh mục thu".
QString kindWord(MoneyKind kind)
{
    return kind == MoneyKind::income ? QStringLiteral("thu") : QStringLiteral("chi");
}

// The button has no text, so the tip doubles as the name that screen readers announce.
QToolButton *iconButton(MoneyIcon icon, const QString &tip)
{
    auto *button = new QToolButton;
    button->setIcon(moneyIcon(icon, QColor(scheme::onSurfaceVariant)));
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(44, 44);
    button->setAutoRaise(true);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

// An amount as the field shows it: empty for 0.
QString fieldText(qint64 amount)
{
    return amount == 0 ? QString() : moneyText(amount);
}

// Text that does not parse counts as 0. saveOpening therefore asks explainIfUnclear first; without
// that check a mistyped amount would be stored as 0.
qint64 fieldAmount(const MoneyField *field)
{
    const std::optional<Money> amount = Money::tryParse(field->text());
    return amount ? amount->amount() : 0;
}

} // namespace

// The whole layout is built before the check for a store, so the fields and buttons handed out by
// the accessors exist even when nothing can be loaded. start_ begins as today by the app's clock
// and is replaced if a stored start date is found.
MoneyCategoriesPage::MoneyCategoriesPage(AppServices &services, Router &router, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , database_(services.database())
    , store_(reachStore(this, [&services] { return services.stores()->money(); }))
    , start_(services.clock()().date())
{
    setObjectName(QStringLiteral("moneyCategoriesPage"));
    auto *scaffold = PageScaffold::filling(this, QStringLiteral("Danh mục thu chi"), &router);

    QVBoxLayout *column = nullptr;
    QWidget *scroll = centredColumn(kMaxWidth, kMargin, &column);
    column->setSpacing(8);
    column->addWidget(buildKind(MoneyKind::income));
    column->addSpacing(8);
    column->addWidget(buildKind(MoneyKind::expense));
    column->addSpacing(8);
    column->addWidget(dividerLine());
    column->addSpacing(8);
    column->addWidget(wrappedLabel(QStringLiteral("Số dư đầu kỳ của sổ"), TextRole::titleMedium));
    column->addWidget(wrappedLabel(
        QStringLiteral(
            "Khai số tiền đang có ở từng nguồn vào ĐẦU ngày bắt đầu dùng sổ (chọn đúng ngày bên "
            "dưới, không nhất thiết là hôm nay). Từ ngày đó trở đi, doanh thu bán hàng và các "
            "phiếu thu chi được cộng/trừ để ra số dư hiện tại ở trang Thu chi và cột Số dư trong "
            "Báo cáo → Thu chi. Bán hàng và phiếu của các ngày TRƯỚC ngày bắt đầu không được "
            "tính. Để trống = 0."),
        TextRole::bodySmall));
    column->addWidget(buildOpening(column));
    column->addStretch(1);
    scaffold->setBody(scroll);

    if (!database_ || !store_)
        return;
    // The query's reader captures this copy and not the page, so it keeps the repository alive for
    // itself and touches no widget.
    const auto store = store_;
    // One query reads both kinds, hidden categories included; showCategories splits the result.
    categories_ = std::make_unique<LiveQuery<QList<MoneyCategory>>>(*database_,
        QStringList {QStringLiteral("money_categories")},
        [store] { return store->categories(std::nullopt, true); });
    connect(categories_.get(), &LiveQueryBase::changed, this, &MoneyCategoriesPage::showCategories);
    loadOpening();
}

MoneyCategoriesPage::~MoneyCategoriesPage() = default;

// Makes the section for one kind and records its body and button in the members of that kind,
// where categoriesBody() and addButton() find them. It has to run for both kinds before the query
// is connected, because showCategories writes into both bodies.
QWidget *MoneyCategoriesPage::buildKind(MoneyKind kind)
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *heading = new QHBoxLayout;
    heading->addWidget(wrappedLabel(
        kind == MoneyKind::income ? QStringLiteral("Danh mục thu") : QStringLiteral("Danh mục chi"),
        TextRole::titleMedium), 1);
    auto *add = new QPushButton(QStringLiteral("Thêm"));
    add->setIcon(moneyIcon(MoneyIcon::plus, QColor(scheme::primary)));
    add->setAutoDefault(false);
    setButtonVariant(add, ButtonVariant::text);
    // The local button named add hides the method, hence the explicit this->.
    connect(add, &QPushButton::clicked, this, [this, kind] { this->add(kind); });
    heading->addWidget(add);
    column->addLayout(heading);
    auto *body = new AsyncBody;
    // The maximum policy keeps the list at its natural height, so spare room goes to the stretch
    // at the end of the page and not between the two sections.
    body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(body);
    (kind == MoneyKind::income ? incomeBody_ : expenseBody_) = body;
    (kind == MoneyKind::income ? addIncome_ : addExpense_) = add;
    return section;
}

// The form is returned hidden and shown by loadOpening. If it were visible earlier, amounts typed
// before the stored ones arrive would be overwritten by them.
QWidget *MoneyCategoriesPage::buildOpening(QVBoxLayout *)
{
    opening_ = new QWidget;
    auto *column = new QVBoxLayout(opening_);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(12);
    cash_ = new MoneyField(QStringLiteral("Tiền mặt (két)"));
    bank_ = new MoneyField(QStringLiteral("Tài khoản ngân hàng"));
    ewallet_ = new MoneyField(QStringLiteral("Ví điện tử"));
    for (MoneyField *field : {cash_, bank_, ewallet_}) {
        column->addWidget(field);
        connect(field->lineEdit(), &QLineEdit::returnPressed, this, &MoneyCategoriesPage::saveOpening);
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    dateButton_ = new QPushButton;
    dateButton_->setIcon(moneyIcon(MoneyIcon::calendar, QColor(scheme::primary)));
    dateButton_->setAutoDefault(false);
    setButtonVariant(dateButton_, ButtonVariant::outlined);
    connect(dateButton_, &QPushButton::clicked, this, &MoneyCategoriesPage::pickDate);
    save_ = new QPushButton(QStringLiteral("Lưu số dư"));
    save_->setAutoDefault(false);
    setButtonVariant(save_, ButtonVariant::filled);
    connect(save_, &QPushButton::clicked, this, &MoneyCategoriesPage::saveOpening);
    row->addWidget(dateButton_);
    row->addWidget(save_);
    row->addStretch(1);
    column->addLayout(row);
    // Writes the text of dateButton_, so it must come after the button is made.
    setStartDate(start_);
    opening_->hide();
    return opening_;
}

QPushButton *MoneyCategoriesPage::addButton(MoneyKind kind) const
{
    return kind == MoneyKind::income ? addIncome_ : addExpense_;
}

AsyncBody *MoneyCategoriesPage::categoriesBody(MoneyKind kind) const
{
    return kind == MoneyKind::income ? incomeBody_ : expenseBody_;
}

// Tells that loading has ended, not that it succeeded; showCategories looks at the error
// separately.
bool MoneyCategoriesPage::categoriesShown() const
{
    return categories_ && !categories_->isLoading();
}

QWidget *MoneyCategoriesPage::rowOf(qint64 id) const
{
    return rows_.value(id);
}

// A row is never updated in place. Its strike-out, the "Đã ẩn" line and the toggle's icon are
// fixed when it is built, and a change in the table brings a new row. The object names let the
// parts be found from the widget that rowOf() returns.
QWidget *MoneyCategoriesPage::categoryRow(const MoneyCategory &category)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("category-%1").arg(category.id));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 2, 0, 2);
    line->setSpacing(4);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *name = new QLabel(category.name);
    name->setObjectName(QStringLiteral("categoryName"));
    // Names are typed by people, so they are shown literally and not read as markup.
    name->setTextFormat(Qt::PlainText);
    QFont font = name->font();
    font.setStrikeOut(!category.isActive);
    name->setFont(font);
    texts->addWidget(name);
    if (!category.isActive) {
        auto *hidden = wrappedLabel(QStringLiteral("Đã ẩn"), TextRole::bodySmall);
        hidden->setObjectName(QStringLiteral("categoryHidden"));
        texts->addWidget(hidden);
    }
    line->addLayout(texts, 1);
    auto *renameButton = iconButton(MoneyIcon::edit, QStringLiteral("Đổi tên"));
    renameButton->setObjectName(QStringLiteral("renameCategory"));
    // The category is captured by value: the reference comes from a temporary list in
    // showCategories that is gone by the time anyone clicks.
    connect(renameButton, &QToolButton::clicked, this, [this, category] { rename(category); });
    auto *toggleButton = iconButton(category.isActive ? MoneyIcon::eyeOff : MoneyIcon::eye,
        category.isActive ? QStringLiteral("Ẩn danh mục") : QStringLiteral("Hiện danh mục"));
    toggleButton->setObjectName(QStringLiteral("toggleCategory"));
    connect(toggleButton, &QToolButton::clicked, this, [this, category] { toggle(category); });
    line->addWidget(renameButton);
    line->addWidget(toggleButton);
    return row;
}

void MoneyCategoriesPage::showCategories()
{
    if (!categories_ || categories_->isLoading())
        return;
    // Both kinds come from the same query, so a failure is shown in both bodies.
    for (AsyncBody *body : {incomeBody_, expenseBody_}) {
        if (categories_->error())
            body->showError(errorTextOf(categories_->error()));
    }
    if (categories_->error())
        return;
    // Starts the lookup afresh, so an id that is no longer in the result does not keep pointing to
    // its old row.
    rows_.clear();
    for (MoneyKind kind : {MoneyKind::income, MoneyKind::expense}) {
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // The full result is walked once for each kind, which keeps the query's order within a
        // section. A kind with no categories still gets an empty list widget, replacing what its
        // body showed before.
        for (const MoneyCategory &category : categories_->value().value_or(QList<MoneyCategory>())) {
            if (category.kind != kind)
                continue;
            QWidget *row = categoryRow(category);
            rows_.insert(category.id, row);
            column->addWidget(row);
        }
        categoriesBody(kind)->showContent(list);
    }
}

// Keeps start_ and the button's text in step, so start_ should not be set directly once the button
// exists. Nothing is stored here; the day is written by saveOpening together with the amounts.
void MoneyCategoriesPage::setStartDate(QDate day)
{
    start_ = day;
    dateButton_->setText(QStringLiteral("Tính từ ngày: ") + dmy(day));
}

// Runs once, from the constructor. Unlike the categories these values are not followed live, so a
// later change made elsewhere does not replace what is being typed.
void MoneyCategoriesPage::loadOpening()
{
    services_.jobs().db(this, [store = store_] { return store->openingBalances(); },
        [this](const OpeningBalances &opening) {
            cash_->setText(fieldText(opening.cash));
            bank_->setText(fieldText(opening.bank));
            ewallet_->setText(fieldText(opening.ewallet));
            // The date is stored as ISO text. When it is absent or does not parse, the day set in
            // the constructor stays.
            if (opening.date) {
                const QDate stored = QDate::fromString(*opening.date, Qt::ISODate);
                if (stored.isValid())
                    setStartDate(stored);
            }
            // Set after the fields are filled. Until then saveOpening returns early, which keeps
            // empty fields from being written as zeros over the stored balances.
            loaded_ = true;
            opening_->show();
        });
}

void MoneyCategoriesPage::pickDate()
{
    // The clock is read again because the page may have been open since an earlier day. The
    // initial day is held to today, the picker's upper limit: with a start date of the 10th and a
    // clock on the 8th, the calendar opens on the 8th. Dismissing the picker leaves the start date
    // alone.
    const QDate today = services_.clock()().date();
    if (const std::optional<QDate> day
        = pickDay(this, std::min(start_, today), RangeBar::kEarliestDay, today))
        setStartDate(*day);
}

void MoneyCategoriesPage::saveOpening()
{
    if (!store_ || !loaded_)
        return;
    // The single bars are deliberate: all three calls run, so each unclear field gets its
    // explanation at once. With || the check would stop at the first one.
    if (cash_->explainIfUnclear() | bank_->explainIfUnclear() | ewallet_->explainIfUnclear())
        return;
    // The amounts and the day are read into the captures here, before the job runs. The task
    // itself touches no widget, and edits made while it is waiting do not change what is stored.
    services_.jobs().db(this,
        [store = store_, cash = fieldAmount(cash_), bank = fieldAmount(bank_),
            ewallet = fieldAmount(ewallet_),
            from = start_] { store->setOpeningBalances(cash, bank, ewallet, from); },
        [this] { showNotice(this, QStringLiteral("Đã lưu số dư đầu kỳ.")); });
}

void MoneyCategoriesPage::add(MoneyKind kind)
{
    if (!store_)
        return;
    // The result of the prompt is not needed: a new category changes the table, and the live query
    // then redraws the lists.
    promptText(this, QStringLiteral("Tên danh mục"), QStringLiteral("Thêm danh mục ") + kindWord(kind),
        QString(), services_.jobs(), [store = store_, kind](const QString &name) { store->addCategory(name, kind); });
}

void MoneyCategoriesPage::rename(const MoneyCategory &category)
{
    if (!store_)
        return;
    // The prompt starts with the current name, and just the id goes into the task, so the write
    // does not depend on the row still being there.
    promptText(this, QStringLiteral("Tên danh mục"), QStringLiteral("Đổi tên danh mục"),
        category.name,
        services_.jobs(), [store = store_, id = category.id](const QString &name) { store->renameCategory(id, name); });
}

void MoneyCategoriesPage::toggle(const MoneyCategory &category)
{
    if (!store_)
        return;
    // The new state comes from the category as the row showed it, not from a fresh read. An active
    // row sends false, and a second click before the redraw sends false again, so a double click
    // hides the category and does not flip it back.
    services_.jobs().db(this, [store = store_, id = category.id, active = !category.isActive] {
        store->setCategoryActive(id, active);
    });
}
