/*
 * Brings a menu from an Excel workbook into the store in four steps: pick a path, parse it on the
 * background lane, show the plan in a modal preview, and import it on the database worker.
 * importMenuFromExcel starts the chain and returns early. Its success callback calls applyPlan,
 * which asks through askImportChoice and then queues the write. Nothing is written before the
 * preview is accepted. Since the screen may close between steps, the callbacks hold it in a
 * QPointer instead of a bare pointer. The file picker is the one piece of state that outlasts a
 * run, kept behind pickerSlot.
 */
#include "features/menu/menu_import.h"

#include "services/app_services.h"
#include "services/store_graph.h"
#include "features/menu/menu_list.h"
#include "domain/money.h"
#include "ui/confirm_dialog.h"
#include "ui/file_dialogs.h"
#include "ui/modal_windows.h"
#include "ui/notice_host.h"
#include "ui/jobs.h"
#include "ui/style_roles.h"
#include "ui/wrapped_label.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kPreviewWidth = 520;

// Gives a mutable reference to the one picker of the process, which the getter and the setter
// below both go through. Being a function-local static, it is built on the first call, so there is
// no dependency on the order in which globals are initialised.
MenuFilePicker &pickerSlot()
{
    static MenuFilePicker picker = [](QWidget *parent) {
        return fileDialogs().pickFile(parent, {QStringLiteral("xlsx")}, QStringLiteral("Excel"));
    };
    return picker;
}

// The later sheets that have a header row too, whose rows the plan leaves out: named in the
// preview, so that a second price list is not taken for loaded.
QString unreadSheetsText(const MenuImportPlan &plan)
{
    QStringList quoted;
    for (const QString &name : plan.unreadSheets)
        quoted.append(u'"' + name + u'"');
    // Picks singular or plural wording by the number of sheets. The caller asks for this text only
    // when the list has at least one name.
    return (quoted.size() == 1 ? QStringLiteral("Trang tính ") : QStringLiteral("Các trang tính "))
        + quoted.join(QStringLiteral(", "))
        + QStringLiteral(" cũng có dòng tiêu đề nhưng không được đọc: chỉ nạp các dòng của trang "
                         "tính \"")
        + plan.sheetName + QStringLiteral("\".");
}

// Each product with the prices it loads, beside its name and in plan order: "Sữa tươi: 9.000 ₫",
// "Trà sữa: M 29.000 ₫, L 35.000 ₫", so that a column read by mistake shows before it sells.
QStringList pricesOf(const MenuImportPlan &plan)
{
    QStringList lines;
    for (const ImportCategory &category : plan.categories) {
        for (const ImportProduct &product : category.products) {
            QStringList prices;
            for (const ImportVariant &variant : product.variants) {
                const QString price = money(variant.priceVnd);
                // A variant without a size shows its bare price, so a product sold in one size
                // reads as name and price with no stray gap.
                prices.append(variant.size.isEmpty() ? price : variant.size + u' ' + price);
            }
            lines.append(product.name + QStringLiteral(": ") + prices.join(QStringLiteral(", ")));
        }
    }
    return lines;
}

} // namespace

// ---- Preview

PreviewDialog::PreviewDialog(QWidget *parent, const MenuImportPlan &plan, const LabelSet &labels)
    : AppDialog(parent,
          QStringLiteral("Nạp ") + labels.menu().toLower() + QStringLiteral(" từ Excel"),
          kPreviewWidth)
    , hide_(new QCheckBox(
          QStringLiteral("Ẩn ") + labels.menu().toLower() + QStringLiteral(" hiện có trước khi nạp")))
{
    setObjectName(QStringLiteral("menuImportPreview"));
    const QString productLc = labels.lc(LabelKey::product);
    body()->setSpacing(8);
    body()->addWidget(wrappedLabel(QString::number(plan.categories.size()) + QStringLiteral(" nhóm, ")
            + QString::number(plan.productCount()) + u' ' + productLc + QStringLiteral(", ")
            + QString::number(plan.variantCount()) + QStringLiteral(" dòng giá."),
        TextRole::bodyMedium));
    if (!plan.unreadSheets.isEmpty())
        body()->addWidget(wrappedLabel(unreadSheetsText(plan), TextRole::error));
    // Counts price lines, not products: a product with two low sizes adds two. The same count is
    // taken again for the "Nạp" button, so the warning here and the question there agree.
    if (const int low = plan.lowPriceCount(); low > 0) {
        body()->addWidget(wrappedLabel(QString::number(low) + QStringLiteral(" dòng giá dưới ")
                + money(kLowestUsualPriceVnd)
                + QStringLiteral(": hãy kiểm tra cột giá trước khi nạp (xem Lưu ý)."),
            TextRole::error));
    }
    if (plan.unitPriceCount > 0) {
        body()->addWidget(wrappedLabel(QString::number(plan.unitPriceCount)
                + QStringLiteral(" dòng giá theo đơn vị (như /kg): giá được nạp là giá của một "
                                 "đơn vị đó (xem Lưu ý)."),
            TextRole::bodyMedium));
    }
    for (const ImportCategory &category : plan.categories) {
        body()->addWidget(wrappedLabel(QStringLiteral("• ") + category.name + QStringLiteral(": ")
                + QString::number(category.products.size()) + u' ' + productLc,
            TextRole::bodyMedium));
    }
    if (!plan.priceColumn.isEmpty()) {
        body()->addWidget(wrappedLabel(
            QStringLiteral("Giá đọc từ cột \"") + plan.priceColumn + u'"', TextRole::bodyMedium));
    }
    prices_ = bulletList(QStringLiteral("importPrices"), QStringLiteral("Giá"), pricesOf(plan));
    // A short list of one-line prices takes the room of its lines only.
    const int priceLines = prices_->count() * std::max(prices_->sizeHintForRow(0), 1);
    // Caps the height at kWarningListHeight, beyond which the list scrolls. With rows of 20 px and
    // a frame of 1 px, 3 products give 60 + 2 = 62 px, while 15 give 302 and are cut to 200. The
    // row height is taken from the first row alone. For an empty list sizeHintForRow gives -1,
    // which the max above turns into 1, so the product with a count of 0 stays 0.
    prices_->setFixedHeight(std::min(kWarningListHeight, priceLines + 2 * prices_->frameWidth()));
    body()->addWidget(prices_);
    body()->addWidget(wrappedLabel(labels.product()
            + QStringLiteral(" có nhiều kích cỡ sẽ có giá gốc là giá thấp nhất; mỗi kích cỡ là một ")
            + labels.optionLc() + QStringLiteral(" (chênh lệch giá). ") + labels.product()
            + QStringLiteral(" đã có cùng tên trong nhóm sẽ được bỏ qua."),
        TextRole::bodyMedium));
    // Without warnings neither the heading nor the list is made and warnings_ stays null, so users
    // of warningsList() must test it.
    if (!plan.warnings.isEmpty()) {
        body()->addWidget(wrappedLabel(QStringLiteral("Lưu ý:"), TextRole::titleMedium));
        warnings_ = bulletList(QStringLiteral("importWarnings"), QStringLiteral("Lưu ý"),
            plan.warnings);
        body()->addWidget(warnings_);
    }
    hide_->setObjectName(QStringLiteral("hideExistingBox"));
    body()->addWidget(hide_);
    body()->addWidget(wrappedLabel(
        QStringLiteral("Dữ liệu chỉ lưu trên máy này. Hãy chắc chắn bạn có quyền sử dụng nội dung "
                       "trong tệp (tên ")
            + productLc + QStringLiteral(", giá)."),
        TextRole::bodySmall));
    connect(addButton(QStringLiteral("Hủy"), ButtonVariant::text), &QPushButton::clicked, this,
        &QDialog::reject);
    QPushButton *load = addButton(QStringLiteral("Nạp"), ButtonVariant::filled);
    // Copies the count into the lambda, so a click does not depend on the plan reference given to
    // the constructor. With a count of 0 the question is skipped by short-circuit; when the
    // question is declined, accept() is not reached and the preview stays open with its box as
    // set.
    connect(load, &QPushButton::clicked, this, [this, low = plan.lowPriceCount()] {
        if (low == 0 || confirmLowPrices(this, low))
            accept();
    });
    // The dialog opens on what Enter does, in sight below the preview: never on the box that
    // would hide the whole menu, which may lie below the fold where a Space would tick it unseen.
    setInitialFocus(load);
}

// Makes the list without a parent, so the caller has to add it to a layout, which gives it an
// owner. Rows wrap instead of being elided or scrolled sideways, so a long warning can be read in
// full. The height set here is the default; the constructor shrinks it for prices only.
QListWidget *PreviewDialog::bulletList(
    const QString &name, const QString &accessibleName, const QStringList &items)
{
    auto *list = new QListWidget;
    list->setObjectName(name);
    list->setAccessibleName(accessibleName);
    list->setWordWrap(true);
    list->setTextElideMode(Qt::ElideNone);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setResizeMode(QListView::Adjust);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    for (const QString &item : items)
        list->addItem(QStringLiteral("• ") + item);
    list->setFixedHeight(kWarningListHeight);
    return list;
}

bool PreviewDialog::confirmLowPrices(QWidget *parent, int count)
{
    return confirmDialog(parent, Yes::actsOnTheWarning,
        QStringLiteral("Có ") + QString::number(count) + QStringLiteral(" dòng giá dưới ")
            + money(kLowestUsualPriceVnd)
            + QStringLiteral(" sẽ được nạp đúng như trong tệp, bạn vẫn muốn nạp?"),
        QStringLiteral("Nạp"));
}

ImportChoice PreviewDialog::choice() const
{
    // Reads the box at the moment of the call, so it has to be asked while the dialog still
    // exists.
    return {hide_->isChecked()};
}

QStringList PreviewDialog::texts() const
{
    QStringList out;
    // Goes through the layout in display order. An item that holds no widget gives null, which
    // fails all three casts and is passed over. List rows come out with the bullet that bulletList
    // put before them.
    for (int i = 0; i < body()->count(); ++i) {
        QWidget *w = body()->itemAt(i)->widget();
        if (auto *label = qobject_cast<QLabel *>(w))
            out.append(label->text());
        else if (auto *box = qobject_cast<QCheckBox *>(w))
            out.append(box->text());
        else if (auto *list = qobject_cast<QListWidget *>(w))
            for (int row = 0; row < list->count(); ++row)
                out.append(list->item(row)->text());
    }
    return out;
}

std::optional<ImportChoice> askImportChoice(
    QWidget *parent, const MenuImportPlan &plan, const LabelSet &labels)
{
    ScopedDialog<PreviewDialog> dialog(parent, plan, labels);
    // Cancelling must be told apart from accepting with the box unticked: the first gives no
    // value, the second a choice with hideExisting false.
    if (!dialog.exec())
        return std::nullopt;
    return dialog->choice();
}

// ---- Picking

const MenuFilePicker &menuFilePicker()
{
    return pickerSlot();
}

void setMenuFilePicker(MenuFilePicker picker)
{
    // Changes the very object that menuFilePicker() refers to, so a reference obtained earlier
    // sees the new picker too. An empty function makes the next import throw when it calls it,
    // which importMenuFromExcel catches and shows as an error notice.
    pickerSlot() = std::move(picker);
}

// ---- The flow

QString importSummaryText(const MenuImportSummary &summary, const LabelSet &labels)
{
    const QString productLc = labels.lc(LabelKey::product);
    QString text = QStringLiteral("Đã nạp ") + QString::number(summary.productsCreated) + u' '
        + productLc + QStringLiteral(", ") + QString::number(summary.categoriesCreated)
        + QStringLiteral(" nhóm mới, ") + QString::number(summary.optionsCreated) + u' '
        + labels.optionLc();
    // Zero counts of created things are still written out, but the part in brackets appears only
    // when something was skipped. With 5 products, 0 categories, 0 options and 0 skipped, the text
    // ends right after the options with a full stop.
    if (summary.productsSkipped >= 1) {
        text += QStringLiteral(" (bỏ qua ") + QString::number(summary.productsSkipped) + u' '
            + productLc + QStringLiteral(" đã có)");
    }
    return text + u'.';
}

namespace {

// Runs as the continuation of a successful parse. The choice comes before the store is fetched, so
// a cancelled preview touches no store at all.
void applyPlan(QWidget *context, AppServices &services, const MenuImportPlan &plan,
    const LabelSet &labels)
{
    const std::optional<ImportChoice> choice = askImportChoice(context, plan, labels);
    if (!choice)
        return;
    const std::shared_ptr<MenuRepository> store
        = reachStore(context, [&services] { return services.stores()->menu(); });
    // Without a store there is nothing to write to, and the flow ends before any job is queued.
    if (!store)
        return;
    QPointer<QWidget> guard(context);
    // The job may run after this function has returned, so it owns what it needs: the shared
    // pointer keeps the repository alive, and the plan is copied because the parameter is only a
    // reference to the caller's.
    services.jobs().db(
        context,
        [store, plan, hide = choice->hideExisting] { return store->importPlan(plan, hide); },
        [guard, labels](const MenuImportSummary &summary) {
            showNotice(guard, importSummaryText(summary, labels));
        },
        [guard](std::exception_ptr error) { showErrorNotice(guard, menuFailureText(error)); });
}

} // namespace

void importMenuFromExcel(QWidget *context, AppServices &services)
{
    // Taken once and copied into the later steps, so the parser, the preview and the final notice
    // all use the same words.
    const LabelSet labels = services.labels();
    QPointer<QWidget> guard(context);
    std::optional<QString> path;
    // The picker can run a nested event loop, during which the screen may be destroyed. That is
    // why the guard is tested both after an exception and after a normal return, before the
    // context is used again.
    try {
        path = menuFilePicker()(context);
    } catch (...) {
        if (guard)
            showErrorNotice(guard, noticeTextFor(std::current_exception()));
        return;
    }
    if (!path || !guard)
        return;
    // The success callback runs after this function has returned and reaches the services through
    // this address, so they must outlive the flow.
    AppServices *servicesPtr = &services;
    // The size is checked before anything is read, and the reading stops when the program
    // closes.
    services.jobs().background(
        context,
        [path = *path, labels, closing = services.jobs().closing()] {
            // Works on captured copies and touches no widget, since widgets belong to the GUI
            // thread.
            return parseMenuWorkbookFile(path, labels, closing);
        },
        [guard, servicesPtr, labels](const MenuImportPlan &plan) {
            // The screen may have closed while the file was being parsed; then the plan is dropped
            // and no preview opens.
            if (!guard)
                return;
            // Stops before the preview, which would otherwise offer to load nothing and still let
            // the present menu be hidden.
            if (plan.isEmpty()) {
                showNotice(guard, QStringLiteral("Tệp không có ") + labels.lc(LabelKey::product)
                        + QStringLiteral(" nào để nạp."));
                return;
            }
            applyPlan(guard, *servicesPtr, plan, labels);
        },
        [guard](std::exception_ptr error) { showErrorNotice(guard, noticeTextFor(error)); });
}
