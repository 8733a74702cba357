#pragma once

#include "data/db/tables/table_classes.h"
#include "data/db/write_batch.h"
#include "data/repositories/audit_repository.h"
#include "domain/ingredient_quantities.h"
#include "data/repositories/store_context.h"
#include "domain/label_set.h"

#include <QDateTime>
#include <QList>
#include <QSet>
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

// Which movements a stock history list holds: all of them, or those a person entered (every
// kind but sales and their returns), which are all a person can reverse.
enum class MovementKinds {
    all,
    enteredByHand
};

// One counted quantity of a stock count.
struct CountInput
{
    qint64 ingredientId = 0;
    qint64 counted = 0;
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
    // The stock side of a payment or void, computed from one read and written later in the
    // same transaction. Its movements are valued, and the ingredients' balances moved, by the
    // statements that write them, from the balances as they stand then (PostingsInPlace):
    // nothing of it reads a balance beforehand.
    class OrderStockWrites
    {
        friend class InventoryRepository;
        WriteBatch writes_;
        int movements_ = 0;
    };

    // Posts one sale movement per order line and ingredient of the line's recipe (with its
    // option's changes), at the stock's current value, dated today; returns how many. Posts
    // nothing while tracking is off or today is before its start. Lines without a product are
    // skipped; an option snapshot that names no option of the product deducts the product's
    // recipe alone.
    // Runs in its own savepoint: when it throws (a database error, an amount beyond 64 bits),
    // none of its movements remain and the caller's transaction may carry on. An order whose
    // sale movements are already posted (and not given back) posts nothing again. Only the
    // program's own (internal) context may call it; a person's context is refused.
    int deductForOrder(qint64 orderId, const std::optional<Actor> &actor) const;
    // deductForOrder in its two halves, so that a payment can send its own write between
    // them: the movements computed from one read (the tracking start, the open sale
    // movements, the lines' recipes and option recipes) and then written, with the same rules,
    // results and failures. Reads and writes nothing else; refuses a person's context as
    // deductForOrder does.
    OrderStockWrites prepareDeduction(qint64 orderId, const std::optional<Actor> &actor) const;
    // The one read prepareDeduction makes, and the computation from its rows, for a caller
    // that reads them with its own (a payment reads them with the order it pays).
    static SqlStatement saleDeductionRead(qint64 orderId);
    OrderStockWrites prepareDeduction(
        qint64 orderId, const SqlResult &parts, const std::optional<Actor> &actor) const;
    // Gives back every sale movement of the order that has no return yet: a saleReturn of the
    // opposite quantity and value, dated today; with `writeOff` a waste movement of the sale's
    // own quantity and value follows, noted "Hủy đơn đã pha: " + reason. Ignores the tracking
    // start; a second call posts nothing. Same savepoint rule as deductForOrder, and like it
    // only the program's own (internal) context may call it; a person's context is refused.
    void returnForOrder(qint64 orderId, bool writeOff, const std::optional<Actor> &actor,
        const QString &reason) const;
    // returnForOrder's read and computation (the order's open sale movements), writing nothing.
    OrderStockWrites prepareReturn(qint64 orderId, bool writeOff, const std::optional<Actor> &actor,
        const QString &reason) const;
    // Writes what a prepare computed, in the same transaction, all of it or none
    // (AppDatabase::writeBatchOrNone): a failure leaves the stock as it was and is logged, not
    // thrown, so that the payment or void around it stands. Refuses a person's context too.
    void writeStockOrNone(const OrderStockWrites &writes) const;
    // Writes what a prepare computed, in the same transaction; returns how many movements. On
    // a failure none of them remain. Refuses a person's context too.
    int writeStock(const OrderStockWrites &writes) const;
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

    // ---- Ingredients and purchase packs (each needs manageInventory)

    // The active ingredients, or all of them with `includeInactive`, in the order of names
    // (compareNames).
    QList<Ingredient> ingredients(bool includeInactive = false) const;

    // Creates an active ingredient with no stock; returns its id. The name (1..80 after
    // cleaning) must differ, ignoring letter case, from every ingredient's, hidden ones too;
    // the unit is 1..12 and fixed from then on; the threshold 0..kMaxQty (0 = none).
    // Audits stock_setting_changed.
    qint64 addIngredient(const QString &name, const QString &unit, qint64 minStock) const;
    // Renames the ingredient and sets its threshold, with the rules of addIngredient; the
    // unit never changes. Audits stock_setting_changed (the old → new names only on a rename).
    void updateIngredient(qint64 id, qint64 minStock, const QString &name) const;
    // Hides or shows the ingredient; its stock, packs and recipes stay. Audited.
    void setIngredientActive(qint64 id, bool active) const;

    // The ingredient's purchase packs by id.
    QList<IngredientPack> packsOf(qint64 ingredientId) const;
    // Adds a pack of `qtyBase` (1..kMaxQty) base units named 1..60 characters; returns its id.
    // Not audited.
    qint64 addPack(qint64 ingredientId, const QString &name, qint64 qtyBase) const;
    // Deletes the pack; an id without a row deletes nothing. Not audited.
    void removePack(qint64 id) const;

    // The active ingredients that need attention, lowest stock first: stock below 0, stock at
    // or under a threshold of at least 1, or stock exactly 0 after some movement.
    QList<Ingredient> lowStock() const;

    // ---- Hand-made movements (each needs manageInventory; each write is one transaction)

    // Posts a receipt of `qty` base units bought for `valueVnd` đồng, dated `date` (none =
    // now) within the last 31 days; returns the movement id. Blank supplier and note are
    // stored as none; the pack name is stored as given. Refuses a quantity outside 1..kMaxQty,
    // a value outside 0..10^12, a hidden ingredient, a future or too old date, overlong texts,
    // and an amount the ledger cannot hold ("Giá trị không hợp lệ."). Audits stock_received.
    qint64 receive(qint64 ingredientId, qint64 qty, qint64 valueVnd,
        const std::optional<QDateTime> &date, const QString &note,
        const std::optional<QString> &packName, const QString &supplier) const;
    // The same as an opening stock: never a supplier or pack name.
    qint64 addOpening(qint64 ingredientId, qint64 qty, qint64 valueVnd,
        const std::optional<QDateTime> &date, const QString &note) const;
    // Takes `qty` out today as waste or internal use at the stock's value; the stock may go
    // negative. A reason is required. Audits stock_wasted.
    qint64 writeOff(qint64 ingredientId, qint64 qty, const QString &reason, bool internalUse) const;
    // Posts today the exact negation of a hand-made movement (opening, receive, waste,
    // internalUse, countAdjust) with the reason as its note and the movement's count; returns
    // its id. Refuses sales, sale returns and reversals, and a movement already reversed.
    // Audits stock_reversed.
    qint64 reverse(qint64 movementId, const QString &reason) const;
    // The 300 newest movements, newest first, of one ingredient or of all.
    QList<StockMovement> movements(std::optional<qint64> ingredientId = std::nullopt) const;
    // The `limit` newest movements of `kinds` over all ingredients, newest first. Those a
    // person entered are read through their own index, however many sales lie between them.
    QList<StockMovement> newestMovements(MovementKinds kinds, int limit) const;
    // Every movement id that another movement gives back or reverses. With `fromId`, only
    // those reversed by movements from that id on: a movement is always given back or
    // reversed by a later one, so this covers every movement listed from `fromId` on while
    // reading only the newest rows. With enteredByHand, only reversals are read: they are
    // what reverses a movement a person entered.
    QSet<qint64> reversedIds(std::optional<qint64> fromId = std::nullopt,
        MovementKinds kinds = MovementKinds::all) const;

    // ---- Stock counts (each needs manageInventory)

    // Brings each counted ingredient to its count in one transaction: one countAdjust movement
    // per line that differs, a count line for every line; returns the count id. Additions are
    // valued at the average cost, shortfalls at the stock's value. Refuses an empty list, an
    // ingredient counted twice, a count outside 0..kMaxQty and an overlong note before
    // writing; an ingredient id without a row rolls the whole count back. Audited.
    qint64 confirmCount(const QList<CountInput> &lines, const QString &note) const;
    // The 50 newest counts, newest first.
    QList<StockCount> counts() const;
    // The lines of one count in storage order.
    QList<StockCountLine> countLines(qint64 countId) const;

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

    // Whether an ingredient other than `exceptId` has `name`, ignoring letter case.
    bool nameTaken(const QString &name, std::optional<qint64> exceptId = std::nullopt) const;
    // The business date of a hand-made movement dated `date` (none = now): today or up to 31
    // days back.
    QString checkedDate(const std::optional<QDateTime> &date) const;
    qint64 receiveLike(qint64 ingredientId, qint64 qty, qint64 valueVnd, StockKind kind,
        const std::optional<QDateTime> &date, const QString &note,
        const std::optional<QString> &packName, const QString &supplier) const;

    // The stored tracking start, without a permission check.
    std::optional<QString> storedStart() const;

    // Postings of one operation computed in memory and written as one batch (defined with
    // the ledger posting).
    class Postings;
    class PostingsInPlace;

    // The movement row that a posting writes, dated now.
    StockMovementsCompanion movementRow(
        const MovementInfo &info, qint64 qtyChange, qint64 valueChange) const;

    // Writes one movement and moves the ingredient's balance by it, on the ingredient row its
    // caller read in the same transaction before its first write. Returns the movement id.
    qint64 postOn(
        const Ingredient &row, const MovementInfo &info, qint64 qtyChange, qint64 valueChange) const;
    Ingredient ingredientRow(qint64 id) const;

    // The order's sale movements without a return, in storage order.
    QList<StockMovement> openSaleMovements(qint64 orderId) const;

    StoreContext ctx_;
};
