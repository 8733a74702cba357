#pragma once

#include "data/import/menu_workbook.h"
#include "data/repositories/menu_repository.h"
#include "domain/label_set.h"
#include "ui/app_dialog.h"

#include <QByteArray>

#include <functional>
#include <optional>

class AppServices;
class QCheckBox;
class QListWidget;

// The preview's answer: whether to hide every existing category and product before loading.
struct ImportChoice
{
    bool hideExisting = false;
};

// What a menu workbook will load: the counts, the categories, the column the prices were read
// from and each product's prices beside its name, the rule of sizes and duplicates, every
// warning in a list that scrolls, and the choice to hide the present menu first (off at first).
// "Nạp" (or Enter) closes with the choice, after asking once when prices under
// kLowestUsualPriceVnd would be loaded; "Hủy" or Escape closes with nothing.
class PreviewDialog : public AppDialog
{
    Q_OBJECT

public:
    static constexpr int kWarningListHeight = 200;

    PreviewDialog(QWidget *parent, const MenuImportPlan &plan, const LabelSet &labels);

    QCheckBox *hideBox() const { return hide_; }
    // The warnings, one item each; none when there are none.
    QListWidget *warningsList() const { return warnings_; }
    // Each product with the prices it loads, one item each.
    QListWidget *pricesList() const { return prices_; }
    ImportChoice choice() const;
    // Every text of the dialog's body, in order, for checking what it says.
    QStringList texts() const;

private:
    // A list of `items`, each after a bullet, that scrolls within kWarningListHeight.
    static QListWidget *bulletList(
        const QString &name, const QString &accessibleName, const QStringList &items);
    static bool confirmLowPrices(QWidget *parent, int count);

    QCheckBox *hide_;
    QListWidget *prices_ = nullptr;
    QListWidget *warnings_ = nullptr;
};

// Opens the preview and waits; none when it was cancelled.
std::optional<ImportChoice> askImportChoice(
    QWidget *parent, const MenuImportPlan &plan, const LabelSet &labels);

// Lets the person pick the workbook and gives its path, none when cancelled. The program's
// picker opens the open-file dialog with the one filter "Excel (*.xlsx)"; tests replace it.
using MenuFilePicker = std::function<std::optional<QString>(QWidget *parent)>;
const MenuFilePicker &menuFilePicker();
void setMenuFilePicker(MenuFilePicker picker);

// "Nạp … từ Excel": pick a file, check its size and read it on the background lane, preview it, load it on the
// database worker and report the counts, each message in the floating notice of `context`'s
// window. A cancelled pick or preview ends silently, as does a closed screen. The reader's
// refusals, an empty plan and a refused load are shown; a refused load leaves the menu as it
// was. Returns at once; the flow goes on as its steps finish.
void importMenuFromExcel(QWidget *context, AppServices &services);

// "Đã nạp 3 món, 1 nhóm mới, 2 tùy chọn (bỏ qua 1 món đã có).", in the shop's words.
QString importSummaryText(const MenuImportSummary &summary, const LabelSet &labels);
