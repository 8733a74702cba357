#pragma once

#include "data/db/tables/table_classes.h"
#include "data/repositories/audit_repository.h"
#include "domain/ingredient_quantities.h"
#include "data/repositories/store_context.h"
#include "domain/label_set.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class Transaction;

// One line of a recipe as the editor hands it in: base units of the ingredient per unit sold,
// or for a product option the signed change of those units.
struct RecipeInput
{
    qint64 ingredientId = 0;
    qint64 qty = 0;
};

// The stock of ingredients: an append-only ledger of movements, each updating its
// ingredient's balance (quantity, value, moving-average cost) in the same step; recipes of
// products and options; the date from which payments deduct stock.
//
// The screens' instance checks manageInventory and writes audit rows. The order store builds
// one on the internal context for the sale deduction and return: no check, no audit row.
class InventoryRepository
{
public:
    // The highest quantity an input may carry, in base units.
    static constexpr qint64 kMaxQty = 1'000'000'000;

    explicit InventoryRepository(const StoreContext &ctx);

    // ---- Tracking start

    // The business date from which paid orders deduct stock; none while tracking is off.
    // Needs manageInventory.
    std::optional<QString> startDate() const;

    // Starts (or moves) tracking to the business date of `date`; any past date is accepted.
    // Needs manageInventory; refuses a date after today with "Ngày bắt đầu theo dõi kho không
    // được ở tương lai.". Audits stock_setting_changed.
    void setStartDate(const QDateTime &date) const;

    // ---- Sale deduction and return, for the order store's payment and void

    // Posts one sale movement per order line and ingredient of the line's recipe (with its
    // option's changes), at the stock's current value, dated today; returns how many. Posts
    // nothing while tracking is off or today is before its start. Lines without a product are
    // skipped; an option snapshot that names no option of the product deducts the product's
    // recipe alone.
    // Runs in its own savepoint: when it throws (a database error, an amount beyond 64 bits),
    // none of its movements remain and the caller's transaction may carry on.
    int deductForOrder(qint64 orderId, const std::optional<Actor> &actor) const;

    // Gives back every sale movement of the order that has no return yet: a saleReturn of the
    // opposite quantity and value, dated today; with `writeOff` a waste movement of the sale's
    // own quantity and value follows, noted "Hủy đơn đã pha: " + reason. Ignores the tracking
    // start; a second call posts nothing. Same savepoint rule as deductForOrder.
    void returnForOrder(qint64 orderId, bool writeOff, const std::optional<Actor> &actor,
        const QString &reason) const;

    // Whether some sale movement of the order has no return yet. No permission check.
    bool hasOpenSaleMovements(qint64 orderId) const;

    // ---- Recipes (each needs manageInventory)

    // The product's lines in storage order.
    QList<RecipeLine> recipeOf(qint64 productId) const;
    // The option's lines in storage order.
    QList<OptionRecipeLine> optionRecipeOf(qint64 optionId) const;

    // Replaces the product's recipe with merge(lines, false). Refuses a quantity outside
    // 1..kMaxQty with "Định lượng không hợp lệ." before writing; a product or ingredient
    // without a row fails with a database error and writes nothing. Audits recipe_changed.
    void setRecipe(qint64 productId, const QList<RecipeInput> &lines) const;
    // The same for an option, with merge(lines, true).
    void setOptionRecipe(qint64 optionId, const QList<RecipeInput> &lines) const;

    // ---- Input rules of the inventory operations

    // Sums the lines per ingredient in order of first appearance. Unsigned lines must be
    // 1..kMaxQty; signed ones non-zero and at most kMaxQty in magnitude, and sums of zero are
    // dropped. Otherwise AppException "Định lượng không hợp lệ.". Sums are not limited.
    static IngredientQuantities merge(const QList<RecipeInput> &lines, bool isSigned);

    // The text trimmed with every white-space run made one space (a null text is empty).
    // Longer than `max` UTF-16 units: AppException label + " tối đa " + max + " ký tự.".
    static QString clean(const QString &text, int max, const QString &label);

    // `value` when it lies in 1..kMaxQty (0..kMaxQty with allowZero), else AppException
    // label + " không hợp lệ.".
    static qint64 checkQty(qint64 value, const QString &label, bool allowZero = false);

private:
    // What a movement records besides its quantity and value.
    struct MovementInfo
    {
        qint64 ingredientId = 0;
        StockKind kind = StockKind::opening;
        QString businessDate {};
        std::optional<Actor> actor {};
        std::optional<QString> supplier {};
        std::optional<QString> packName {};
        std::optional<QString> note {};
        std::optional<qint64> orderId {};
        std::optional<qint64> productId {};
        std::optional<qint64> reversesId {};
        std::optional<qint64> countId {};
    };

    // The permission check that every screen operation begins with; none on a bare instance.
    std::optional<Actor> need() const;
    // The shop's words, or the café words without a getter.
    LabelSet labels() const;
    void recordAudit(AuditAction action, const AuditRecord &record) const;

    // The stored tracking start, without a permission check.
    std::optional<QString> storedStart() const;

    // Writes one movement and moves the ingredient's balance by it. Reads the balance and
    // writes it back, so it takes the open transaction of its caller. Returns the movement id.
    qint64 post(
        const Transaction &, const MovementInfo &info, qint64 qtyChange, qint64 valueChange) const;
    // Takes `qty` (> 0) out at the stock's current value (outValue). Returns that value.
    qint64 postOut(const Transaction &, const MovementInfo &info, qint64 qty) const;
    Ingredient ingredientRow(qint64 id) const;

    // Base units of each ingredient per unit of the product sold with the option.
    IngredientQuantities recipeQty(qint64 productId, std::optional<qint64> optionId) const;
    // The product's option named exactly `snapshot`, hidden ones included; none when none is.
    std::optional<qint64> optionIdNamed(qint64 productId, const std::optional<QString> &name) const;
    // The order's sale movements without a return, in storage order.
    QList<StockMovement> openSaleMovements(qint64 orderId) const;

    StoreContext ctx_;
};
