/*
 * Builds two dialogs that book stock movements: one takes goods in, as a receipt or as opening
 * stock, the other writes goods off as waste or internal use. Edits run through small refresh
 * methods that turn the typed text into a quantity in the ingredient's own unit and show it back
 * before anything is saved. On submit a dialog first has unclear numbers explained, then rejects a
 * quantity of zero, then asks about an unlikely entry, and only then hands copies of the values to
 * a repository call through submitThrough(). A refusal comes back as a sentence for the error
 * line. Both dialogs need a non-empty ingredient list, since the chosen ingredient is looked up by
 * its index in it.
 */
#include "features/inventory/stock_dialogs.h"

#include "ui/chip.h"
#include "ui/theme.h"
#include "data/repositories/inventory_repository.h"
#include "domain/date_texts.h"
#include "domain/money.h"
#include "domain/stock_texts.h"
#include "ui/app_icons.h"
#include "ui/confirm_dialog.h"
#include "features/inventory/pick_date.h"
#include "features/settings/limited_text_field.h"
#include "ui/flow_layout.h"
#include "ui/money_field.h"
#include "ui/quantity_field.h"
#include "ui/jobs.h"
#include "ui/wrapped_label.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kDialogWidth = 460;
// How far back pickDay() lets a slip be dated: 31 days, as seconds for QDateTime::addSecs().
constexpr qint64 kBackdateSeconds = 31 * 24 * 3600;

// Text that Money::tryParse() does not accept counts as 0, so a caller can't tell it from a typed
// 0. ReceiveDialog::submit() has the field explain unclear text before it relies on this.
qint64 amountOf(const QString &text)
{
    const std::optional<Money> parsed = Money::tryParse(text);
    return parsed ? parsed->amount() : 0;
}

// Fills the combo box in the order of `active`, so a row's index is also the index into that list;
// both chosen() methods depend on this. A fixed ingredient is matched by id, not by position, and
// its row can then not be changed. The starting index also goes out through `chosen`.
QComboBox *makeIngredientChoice(const QList<Ingredient> &active, const std::optional<Ingredient> &fixed,
    const LabelSet &labels, int *chosen)
{
    auto *choice = new QComboBox;
    choice->setObjectName(QStringLiteral("ingredientChoice"));
    choice->setAccessibleName(labels.ingredient());
    for (const Ingredient &row : active)
        choice->addItem(row.name, row.id);
    *chosen = 0;
    if (fixed) {
        for (int i = 0; i < active.size(); ++i) {
            if (active[i].id == fixed->id)
                *chosen = i;
        }
        choice->setEnabled(false);
    }
    // Setting the index from code does not emit activated(), the signal the dialogs listen to, so
    // each constructor has to show its first ingredient itself.
    choice->setCurrentIndex(*chosen);
    return choice;
}

QWidget *captioned(const QString &caption, QWidget *field)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(wrappedLabel(caption, TextRole::caption));
    layout->addWidget(field);
    return box;
}

QPushButton *chip(const QString &text, bool checkable)
{
    return new Chip(text, checkable ? Chip::Kind::choice : Chip::Kind::filling);
}

} // namespace

// ---- Receipt and opening stock

ReceiveDialog::ReceiveDialog(QWidget *parent, const Jobs &jobs, QList<Ingredient> active,
    std::shared_ptr<InventoryRepository> store, const std::optional<Ingredient> &fixed,
    bool opening, const LabelSet &labels, const Clock &clock)
    : AppDialog(parent, opening ? QStringLiteral("Khai tồn đầu") : QStringLiteral("Nhập kho"),
          kDialogWidth)
    , active_(std::move(active))
    , jobs_(jobs)
    , store_(std::move(store))
    , opening_(opening)
    , clock_(clock)
    , date_(clock())
    , pack_(new QComboBox)
    , qty_(new QuantityField(QStringLiteral("Số lượng"), QString()))
    , preview_(wrappedLabel(QString(), TextRole::bodySmall))
    , value_(new MoneyField(opening ? QStringLiteral("Giá trị tồn đầu (tổng tiền)")
                                    : QStringLiteral("Tổng tiền của phiếu nhập")))
    , dateButton_(new QPushButton)
    , note_(new LimitedTextField(QStringLiteral("Ghi chú (tùy chọn)"), 200, false))
    , error_(wrappedLabel(QString(), TextRole::error))
{
    // The widgets are created in the initializer list, and the rest of the constructor lays them
    // out and connects them. The texts are filled in last, because showPacks() and refreshTexts()
    // touch the pack, quantity, preview and value widgets and read the chosen ingredient.
    askBeforeDiscardingInput();
    setObjectName(opening ? QStringLiteral("openingDialog") : QStringLiteral("receiveDialog"));
    ingredient_ = makeIngredientChoice(active_, fixed, labels, &chosen_);
    body()->setSpacing(12);
    body()->addWidget(captioned(labels.ingredient(), ingredient_));
    pack_->setAccessibleName(QStringLiteral("Quy cách"));
    body()->addWidget(captioned(QStringLiteral("Quy cách"), pack_));
    qty_->setFocusOnOpen(true);
    body()->addWidget(qty_);
    // The line "= 3.800 g" appears as the quantity is typed: its room is kept from the start,
    // so the fields below it do not move under the pointer.
    reserveErrorRoom(preview_);
    body()->addWidget(preview_);
    body()->addWidget(value_);
    if (!opening) {
        // Made for receipts only. Code that reads supplier_ must first rule out the opening-stock
        // case, as submit() does by returning early.
        supplier_ = new LimitedTextField(QStringLiteral("Nhà cung cấp (tùy chọn)"), 60, false);
        body()->addWidget(supplier_);
    }
    dateButton_->setIcon(appIcon(AppIcon::calendar, QColor(scheme::primary)));
    dateButton_->setAutoDefault(false);
    setButtonVariant(dateButton_, ButtonVariant::outlined);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(dateButton_);
    dateRow->addStretch(1);
    body()->addLayout(dateRow);
    body()->addWidget(note_);
    body()->addWidget(error_);
    error_->hide();
    setInitialFocus(qty_->lineEdit());

    connect(ingredient_, &QComboBox::activated, this, [this](int index) {
        // The index has to change first, because showPacks() and loadPacks() both work on
        // chosen(). The old packs go at once, so that a pack of the previous ingredient can't be
        // applied to the new one while its own packs are loading.
        chosen_ = index;
        packs_.clear();
        packsLoaded_ = false;
        showPacks(chosen().id, {});
        loadPacks();
    });
    connect(pack_, &QComboBox::activated, this, [this] { refreshTexts(); });
    connect(qty_, &QuantityField::textEdited, this, [this] {
        error_->hide();
        refreshTexts();
    });
    connect(value_, &MoneyField::textEdited, this, [this] {
        // An accepted zero holds only for the value it was given for; any edit makes submit() ask
        // again.
        zeroValueAccepted_ = false;
        refreshTexts();
    });
    connect(dateButton_, &QPushButton::clicked, this, &ReceiveDialog::pickDay);
    connect(addButton(QStringLiteral("Hủy"), ButtonVariant::text), &QPushButton::clicked, this,
        &QDialog::reject);
    connect(addButton(opening ? QStringLiteral("Lưu tồn đầu") : QStringLiteral("Nhập kho"),
                ButtonVariant::filled),
        &QPushButton::clicked, this, &ReceiveDialog::submit);

    setDate(date_);
    // Offers counting in the plain unit right away; the packs join when loadPacks() gets its
    // answer.
    showPacks(chosen().id, {});
    loadPacks();
}

// The reference points into active_, which must hold at least one ingredient.
const Ingredient &ReceiveDialog::chosen() const
{
    return active_.at(chosen_);
}

// Entry 0 of the combo box is the plain unit, so the packs start at entry 1: entry 2 is
// packs_.at(1). Entry 0 gives -1 and an empty box -2, and both mean no pack.
std::optional<IngredientPack> ReceiveDialog::chosenPack() const
{
    const int index = pack_->currentIndex() - 1;
    if (index < 0 || index >= packs_.size())
        return std::nullopt;
    return packs_.at(index);
}

// The query gets its own copies of the store pointer and the id and reads nothing from the dialog.
// The id is kept a second time for the answer: after a quick change from ingredient A to B, the
// packs of A arrive with an id that no longer matches and are dropped.
void ReceiveDialog::loadPacks()
{
    jobs_.db(
        this, [store = store_, id = chosen().id] { return store->packsOf(id); },
        [this, id = chosen().id](QList<IngredientPack> packs) {
            // An answer for an ingredient no longer chosen is out of date.
            if (id != chosen().id)
                return;
            showPacks(id, std::move(packs));
            packsLoaded_ = true;
        });
}

// Rebuilds the choice and goes back to the plain unit, so a pack picked earlier does not survive.
// The unit comes from chosen() while `ingredientId` only goes into the object name, so callers
// must pass the id of the chosen ingredient.
void ReceiveDialog::showPacks(qint64 ingredientId, QList<IngredientPack> packs)
{
    packs_ = std::move(packs);
    const QString unit = chosen().unit;
    pack_->clear();
    pack_->addItem(QStringLiteral("Theo ") + unit);
    for (const IngredientPack &pack : std::as_const(packs_))
        pack_->addItem(pack.name + QStringLiteral(" (= ") + moneyText(pack.qtyBase) + u' ' + unit
            + u')');
    pack_->setCurrentIndex(0);
    // Named after the ingredient and its packs, so that a change of either shows afresh.
    pack_->setObjectName(QStringLiteral("pack-") + QString::number(ingredientId) + u'-'
        + QString::number(packs_.size()));
    // Filling the box from code emits no activated(), so the caption and preview have to be
    // refreshed here.
    refreshTexts();
}

// The quantity in the ingredient's own unit, as it is previewed and stored. Without a pack the
// size passed on is 1, so the typed number counts units directly.
qint64 ReceiveDialog::baseQty() const
{
    const std::optional<IngredientPack> pack = chosenPack();
    return packBaseQty(qty_->quantity(), pack ? pack->qtyBase : 1);
}

// Brings the caption, the unit of the quantity field and the preview in line with the chosen pack
// and the typed numbers. It has to run after a change of ingredient, pack, quantity or value.
void ReceiveDialog::refreshTexts()
{
    const QString unit = chosen().unit;
    const std::optional<IngredientPack> pack = chosenPack();
    qty_->setCaption(
        pack ? QStringLiteral("Số lượng (") + pack->name + u')' : QStringLiteral("Số lượng"));
    if (pack)
        qty_->setCountingPacks();
    else
        qty_->setUnit(unit);

    const qint64 base = baseQty();
    // Nothing usable is typed yet. Returning here also keeps a zero quantity out of the unit cost
    // below.
    if (base < 1) {
        preview_->clear();
        return;
    }
    QString text = QStringLiteral("= ") + qtyText(base, unit);
    const qint64 value = amountOf(value_->text());
    // The unit price is left out while there is no value, when no cost can be worked out, or when
    // the cost comes to 0.
    if (value >= 1) {
        if (const std::optional<qint64> cost = receiptUnitCostMilli(value, base); cost && *cost > 0)
            text += QStringLiteral(" · đơn giá ") + unitCostText(*cost, unit);
    }
    preview_->setText(text);
}

void ReceiveDialog::setDate(const QDateTime &date)
{
    date_ = date;
    dateButton_->setText(QStringLiteral("Ngày: ") + dmy(date_));
}

// Reads the clock again, so that the latest day allowed is today even if the dialog was opened
// before midnight. Without a picked day the date stays as it was.
void ReceiveDialog::pickDay()
{
    const QDateTime now = clock_();
    // Counted from the start of today, so the time of day plays no part: on 31 August the earliest
    // day is 31 July.
    const QDate earliest = now.date().startOfDay().addSecs(-kBackdateSeconds).date();
    // Only the day changes; the time of day stays the one taken from the clock when the dialog was
    // opened.
    if (const std::optional<QDate> day
        = pickDate(this, QStringLiteral("Ngày của phiếu"), date_.date(), earliest, now.date()))
        setDate(QDateTime(*day, date_.time()));
}

bool ReceiveDialog::confirmZeroValue()
{
    // Goods can come free, but a forgotten value is likelier: ask once, until the value changes.
    if (zeroValueAccepted_)
        return true;
    // Declining leaves the flag false, so the next press asks again, and the cursor goes to the
    // value field.
    zeroValueAccepted_ = confirmDialog(
        this, Yes::actsOnTheWarning, zeroValueQuestion(), QStringLiteral("Lưu với 0 ₫"));
    if (!zeroValueAccepted_)
        value_->lineEdit()->setFocus(Qt::OtherFocusReason);
    return zeroValueAccepted_;
}

const QString &ReceiveDialog::zeroValueQuestion()
{
    static const QString question = QStringLiteral(
        "Tổng tiền của phiếu nhập đang là 0 ₫. Hàng được tặng thì cứ lưu; nếu chưa nhập giá trị, "
        "hãy nhập trước khi lưu.");
    return question;
}

void ReceiveDialog::submit()
{
    // The single | is deliberate: both calls run, so one press explains both fields. With || an
    // unclear quantity would hide that the value is unclear too.
    if (qty_->explainIfUnclear() | value_->explainIfUnclear())
        return;
    const qint64 base = baseQty();
    if (base <= 0) {
        error_->setText(QStringLiteral("Hãy nhập số lượng lớn hơn 0."));
        error_->show();
        return;
    }
    const qint64 value = amountOf(value_->text());
    // Only a receipt asks about a zero value; opening stock of 0 ₫ is passed on without a
    // question.
    if (!opening_ && value == 0 && !confirmZeroValue())
        return;
    const qint64 id = chosen().id;
    const QString note = note_->text();
    error_->hide();
    // Shows why saving was refused; the typed input is left alone, so it can be corrected and sent
    // again.
    const auto refused = [this](const QString &sentence) {
        error_->setText(sentence);
        error_->show();
    };
    if (opening_) {
        submitThrough(jobs_,
            [store = store_, id, base, value, date = date_, note] {
                store->addOpening(id, base, value, date, note);
            },
            refused);
        return;
    }
    const std::optional<IngredientPack> pack = chosenPack();
    // The values are captured as copies, so the call does not read the widgets. The pack goes
    // along by name only, as `base` already has its size worked in.
    submitThrough(jobs_,
        [store = store_, id, base, value, date = date_, note,
            packName = pack ? std::optional(pack->name) : std::nullopt,
            supplier = supplier_->text()] {
            store->receive(id, base, value, date, note, packName, supplier);
        },
        refused);
}

// ---- Write-off

WriteOffDialog::WriteOffDialog(QWidget *parent, const Jobs &jobs, QList<Ingredient> active,
    std::shared_ptr<InventoryRepository> store, const std::optional<Ingredient> &fixed,
    const LabelSet &labels)
    : AppDialog(parent, QStringLiteral("Hủy kho / dùng nội bộ"), kDialogWidth)
    , active_(std::move(active))
    , jobs_(jobs)
    , store_(std::move(store))
    , brewing_(labels.isCafe())
    , stock_(wrappedLabel(QString(), TextRole::bodySmall))
    , waste_(chip(QStringLiteral("Hủy kho"), true))
    , internal_(chip(QStringLiteral("Dùng nội bộ"), true))
    , qty_(new QuantityField(QStringLiteral("Số lượng"), QString()))
    , preview_(wrappedLabel(QString(), TextRole::bodySmall))
    , reason_(new LimitedTextField(QStringLiteral("Lý do (bắt buộc)"), 200, false))
    , chips_(new QWidget)
    , error_(wrappedLabel(QString(), TextRole::error))
{
    askBeforeDiscardingInput();
    setObjectName(QStringLiteral("writeOffDialog"));
    // Needed only for the call: this dialog keeps no index of its own and asks the combo box each
    // time.
    int first = 0;
    ingredient_ = makeIngredientChoice(active_, fixed, labels, &first);
    body()->setSpacing(12);
    body()->addWidget(captioned(labels.ingredient(), ingredient_));
    body()->addWidget(stock_);
    auto *kinds = new QHBoxLayout;
    kinds->setSpacing(8);
    kinds->addWidget(waste_);
    kinds->addWidget(internal_);
    kinds->addStretch(1);
    body()->addLayout(kinds);
    qty_->setFocusOnOpen(true);
    body()->addWidget(qty_);
    // The line "= 1.500 g" shows what the typed quantity was read as; its room is kept from
    // the start, so the fields below it do not move under the pointer.
    reserveErrorRoom(preview_);
    body()->addWidget(preview_);
    body()->addWidget(reason_);
    // Has to be in place before setInternalUse() runs below, since showQuickReasons() adds its
    // chips to this layout.
    new FlowLayout(chips_, 8);
    body()->addWidget(chips_);
    body()->addWidget(error_);
    error_->hide();
    setInitialFocus(qty_->lineEdit());

    const auto showIngredient = [this] {
        const Ingredient &row = this->chosen();
        stock_->setText(QStringLiteral("Tồn hiện tại: ") + qtyText(row.stockQty, row.unit));
        qty_->setUnit(row.unit);
        // The acceptance was given against another ingredient's stock, so it ends with the change.
        overStockAccepted_ = false;
        refreshPreview();
    };
    showIngredient();
    connect(ingredient_, &QComboBox::activated, this, showIngredient);
    // A refusal answers what was typed: once the person changes it (a reason chip fills the
    // reason), the refusal goes; pressing again checks anew.
    connect(qty_, &QuantityField::textEdited, this, [this] {
        error_->hide();
        overStockAccepted_ = false;
        refreshPreview();
    });
    // textChanged() also fires for text set from code, which is how a reason chip clears the
    // refusal; textEdited() would miss it.
    connect(reason_->edit(), &QLineEdit::textChanged, error_, &QWidget::hide);
    connect(waste_, &QPushButton::clicked, this, [this] { setInternalUse(false); });
    connect(internal_, &QPushButton::clicked, this, [this] { setInternalUse(true); });
    connect(addButton(QStringLiteral("Hủy"), ButtonVariant::text), &QPushButton::clicked, this,
        &QDialog::reject);
    connect(addButton(QStringLiteral("Ghi sổ kho"), ButtonVariant::filled), &QPushButton::clicked,
        this, &WriteOffDialog::submit);
    // Starts as a write-off of waste and fills in the reason caption and the first reason chips.
    setInternalUse(false);
}

// Both chips are set explicitly because a click has already toggled the clicked one: pressing the
// checked chip again would otherwise leave neither checked.
void WriteOffDialog::setInternalUse(bool internalUse)
{
    internalUse_ = internalUse;
    waste_->setChecked(!internalUse);
    internal_->setChecked(internalUse);
    reason_->setCaption(internalUse ? QStringLiteral("Lý do (vd. uống thử, tặng)")
                                    : QStringLiteral("Lý do (bắt buộc)"));
    showQuickReasons();
}

void WriteOffDialog::showQuickReasons()
{
    // The old chips are deleted at once, so quickReasons(), which searches by object name, can't
    // return them alongside the new ones. This is possible because the rebuild is started by the
    // two kind chips, never by a reason chip's own click.
    for (QPushButton *old : quickReasons()) {
        chips_->layout()->removeWidget(old);
        delete old;
    }
    QStringList reasons = internalUse_
        ? QStringList {QStringLiteral("Uống thử"), QStringLiteral("Tặng")}
        : QStringList {QStringLiteral("Hỏng"), QStringLiteral("Hết hạn"), QStringLiteral("Đổ vỡ")};
    // Position 2 is the end of the internal-use list and the place before "Đổ vỡ" in the waste
    // list, giving "Hỏng", "Hết hạn", "Pha hỏng", "Đổ vỡ". Both lists must keep at least two
    // entries for this insert.
    if (brewing_)
        reasons.insert(2, internalUse_ ? QStringLiteral("Pha thử") : QStringLiteral("Pha hỏng"));
    for (const QString &reason : reasons) {
        QPushButton *quick = chip(reason, false);
        quick->setObjectName(QStringLiteral("quickReason"));
        // Replaces whatever reason was typed instead of adding to it.
        connect(quick, &QPushButton::clicked, this, [this, reason] { reason_->setText(reason); });
        chips_->layout()->addWidget(quick);
    }
}

// Valid only while the combo box has a current row, which needs a non-empty active_.
const Ingredient &WriteOffDialog::chosen() const
{
    return active_.at(ingredient_->currentIndex());
}

// There are no packs here, so the typed number is already in the ingredient's unit. Below 1 the
// line is emptied.
void WriteOffDialog::refreshPreview()
{
    const qint64 qty = qty_->quantity();
    preview_->setText(qty >= 1 ? QStringLiteral("= ") + qtyText(qty, chosen().unit) : QString());
}

QString WriteOffDialog::overStockQuestion(const Ingredient &ingredient, qint64 qty)
{
    return QStringLiteral("Tồn hiện tại của ") + ingredient.name + QStringLiteral(" là ")
        + qtyText(ingredient.stockQty, ingredient.unit) + QStringLiteral(", ít hơn ")
        + qtyText(qty, ingredient.unit)
        + QStringLiteral(" định ghi: ghi sổ kho thì tồn kho sẽ âm. Hãy kiểm tra lại số lượng.");
}

// Taking exactly what is in stock passes without a question, as it leaves 0. With 500 g on record,
// 700 g asks first, since the stock would end at -200 g. The stock compared is the figure in the
// list the dialog was opened with.
bool WriteOffDialog::confirmOverStock(qint64 qty)
{
    // Stock can be short of what the books say, but a mistyped quantity is likelier: ask once,
    // until the quantity or the ingredient changes.
    if (overStockAccepted_ || qty <= chosen().stockQty)
        return true;
    overStockAccepted_ = confirmDialog(this, Yes::actsOnTheWarning,
        overStockQuestion(chosen(), qty), QStringLiteral("Vẫn ghi sổ kho"));
    if (!overStockAccepted_)
        qty_->lineEdit()->setFocus(Qt::OtherFocusReason);
    return overStockAccepted_;
}

QList<QPushButton *> WriteOffDialog::quickReasons() const
{
    // Finds the chips by the object name given in showQuickReasons(); the two names must stay the
    // same, or old chips would pile up.
    return chips_->findChildren<QPushButton *>(QStringLiteral("quickReason"));
}

void WriteOffDialog::submit()
{
    if (qty_->explainIfUnclear())
        return;
    const qint64 qty = qty_->quantity();
    if (qty <= 0) {
        error_->setText(QStringLiteral("Hãy nhập số lượng lớn hơn 0."));
        error_->show();
        return;
    }
    // Asked only once the quantity is known to be clear and above 0, so the question never quotes
    // a number that would be rejected anyway.
    if (!confirmOverStock(qty))
        return;
    error_->hide();
    // Ingredient, quantity, reason and kind are copied into the call, so it does not depend on the
    // widgets; the reason goes along as it stands in the field.
    submitThrough(jobs_,
        [store = store_, id = chosen().id, qty, reason = reason_->text(),
            internal = internalUse_] {
            store->writeOff(id, qty, reason, internal);
        },
        [this](const QString &sentence) {
            error_->setText(sentence);
            error_->show();
        });
}
