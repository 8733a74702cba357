/*
 * Holds the schema as macro lists that take another macro as their argument: a consumer passes a
 * per-table macro to KORVANE_TABLES, receives the name of each column list, and passes a
 * per-column macro to that list in turn. A table named in a REFERENCES constraint stands before
 * the tables that refer to it, so creation in list order finds its targets. Columns with their own
 * since value come after the older ones of their table, and each is nullable or has a default, so
 * rows stored before an upgrade can take them on.
 */
#pragma once

#include "domain/stored_enums.h"

#include <QDateTime>
#include <QString>

// The one description of the shop database: every table and its columns, in creation and
// declaration order. Everything else about a table (its row and change-set classes, the column
// objects of its descriptor, the creation and upgrade statements, the write checks, the row
// reader, the text and JSON forms) is derived from these lists.
//
// A column is  C(field, "sql_name", Type, nullability, insert rule, options…)  where
// - Type is the field's value type: qint64, QString, bool (INTEGER 0/1 with its CHECK),
//   QDateTime (INTEGER whole seconds) or a stored enum (INTEGER index);
// - nullability is notNull or nullable (nullable fields are std::optional);
// - the insert rule is assigned (the auto-increment id), required (non-nullable without
//   default), optional, or startsAtOne (required by the table, given as 1 by the insert form);
// - the options are ColumnOptions fields (table_schema.h).

#define KORVANE_ID_COLUMN(C) C(id, "id", qint64, notNull, assigned)

// Column order is part of the interface: the lists become aggregate members, and designated
// initializers must name them in declaration order, so moving a column can break callers. The
// number of columns matters too, because table_classes_check.cpp asserts four for this table. A
// category inserted with only a name gets sort order 0 and is active.
#define KORVANE_CATEGORIES_COLUMNS(C)                                                              \
    KORVANE_ID_COLUMN(C)                                                                           \
    C(name, "name", QString, notNull, required, .minLength = 1, .maxLength = 100)                  \
    C(sortOrder, "sort_order", qint64, notNull, optional, .defaultInteger = 0)                     \
    C(isActive, "is_active", bool, notNull, optional, .defaultInteger = 1)

// The category must exist before its products are inserted. The REFERENCES clause names no delete
// action, so with foreign keys enforced a category that still has products cannot be deleted;
// clearing isActive takes a row out of use without touching its references. The check text starts
// at the operator because the column is implied: a price of 0 passes, -1 does not.
#define KORVANE_PRODUCTS_COLUMNS(C)                                                                \
    KORVANE_ID_COLUMN(C)                                                                           \
    C(categoryId, "category_id", qint64, notNull, required,                                        \
        .constraint = u"REFERENCES categories (id)")                                               \
    C(name, "name", QString, notNull, required, .minLength = 1, .maxLength = 150)                  \
    C(priceVnd, "price_vnd", qint64, notNull, required, .check = u">= 0")                          \
    C(sortOrder, "sort_order", qint64, notNull, optional, .defaultInteger = 0)                     \
    C(isActive, "is_active", bool, notNull, optional, .defaultInteger = 1)

// The price difference has no check, unlike the product price, so an option may lower the price:
// -5000 is as valid as 5000, and 0 is the default. Nothing here keeps product price plus
// difference at or above zero; code that adds them must handle that case.
#define KORVANE_PRODUCT_OPTIONS_COLUMNS(C)                                                         \
    KORVANE_ID_COLUMN(C)                                                                           \
    C(productId, "product_id", qint64, notNull, required,                                          \
        .constraint = u"REFERENCES products (id)")                                                 \
    C(name, "name", QString, notNull, required, .minLength = 1, .maxLength = 100)                  \
    C(priceDeltaVnd, "price_delta_vnd", qint64, notNull, optional, .defaultInteger = 0)            \
    C(isActive, "is_active", bool, notNull, optional, .defaultInteger = 1)

// UNIQUE covers inactive rows as well, so a label stays taken after its table is switched off;
// reuse means renaming or reactivating the old row. The options are designated initializers and
// must follow the field order of ColumnOptions, which is why the constraint comes before the
// lengths.
#define KORVANE_DINING_TABLES_COLUMNS(C)                                                           \
    KORVANE_ID_COLUMN(C)                                                                           \
    C(label, "label", QString, notNull, required, .constraint = u"UNIQUE", .minLength = 1,         \
        .maxLength = 50)                                                                           \
    C(sortOrder, "sort_order", qint64, notNull, optional, .defaultInteger = 0)                     \
    C(isActive, "is_active", bool, notNull, optional, .defaultInteger = 1)

// The business date is text, and its length of exactly ten characters is all that is checked here.
// Together with code it forms the unique key, so code 12 may recur on another date but not on the
// same one. The percent range includes both ends: 0 and 100 pass, 101 fails. No check ties the
// discounts, subtotal and total together, so the writer must store amounts that agree. Enum
// columns hold an index, so reordering OrderStatus would change the meaning of stored rows. Staff
// and shift ids are plain integers without REFERENCES.
#define KORVANE_ORDERS_COLUMNS(C)                                                                  \
    KORVANE_ID_COLUMN(C)                                                                           \
    C(businessDate, "business_date", QString, notNull, required, .minLength = 10, .maxLength = 10) \
    C(code, "code", qint64, notNull, required)                                                     \
    C(tableId, "table_id", qint64, nullable, optional,                                             \
        .constraint = u"REFERENCES dining_tables (id)")                                            \
    C(status, "status", OrderStatus, notNull, optional, .defaultInteger = 0)                       \
    C(discountPercent, "discount_percent", qint64, notNull, optional, .defaultInteger = 0,         \
        .check = u"BETWEEN 0 AND 100")                                                             \
    C(discountVnd, "discount_vnd", qint64, notNull, optional, .defaultInteger = 0,                 \
        .check = u">= 0")                                                                          \
    C(subtotalVnd, "subtotal_vnd", qint64, notNull, optional, .defaultInteger = 0)                 \
    C(totalVnd, "total_vnd", qint64, notNull, optional, .defaultInteger = 0)                       \
    C(note, "note", QString, nullable, optional)                                                   \
    C(createdAt, "created_at", QDateTime, notNull, required)                                       \
    C(paidAt, "paid_at", QDateTime, nullable, optional)                                            \
    C(paymentMethod, "payment_method", PaymentMethod, nullable, optional)                          \
    C(cashReceivedVnd, "cash_received_vnd", qint64, nullable, optional)                            \
    C(voidReason, "void_reason", QString, nullable, optional)                                      \
    C(createdBy, "created_by", qint64, nullable, optional, .since = 2)                             \
    C(createdByName, "created_by_name", QString, nullable, optional, .since = 2)                   \
    C(paidBy, "paid_by", qint64, nullable, optional, .since = 2)                                   \
    C(paidByName, "paid_by_name", QString, nullable, optional, .since = 2)                         \
    C(voidedBy, "voided_by", qint64, nullable, optional, .since = 2)                               \
    C(voidedByName, "voided_by_name", QString, nullable, optional, .since = 2)                     \
    C(channel, "channel", SalesChannel, nullable, optional, .since = 4)                            \
    C(deliveryApp, "delivery_app", QString, nullable, optional, .since = 4)                        \
    C(paymentDetail, "payment_detail", QString, nullable, optional, .since = 4)                    \
    C(discountReason, "discount_reason", QString, nullable, optional, .since = 4)                  \
    C(voidedAt, "voided_at", QDateTime, nullable, optional, .since = 4)                            \
    C(shiftId, "shift_id", qint64, nullable, optional, .since = 4)

// Deleting an order removes its items, while a product still used by an item cannot be deleted
// under enforced foreign keys. The product id may be null but the name snapshot may not, so an
// item can be shown without its product, and renaming the product leaves old items unchanged. The
// line total is stored rather than computed: whoever changes quantity or unit price must write it
// too. A quantity of 0 is refused, so dropping an item means deleting the row. The sent quantity
// starts at 0 and is not compared with quantity.
#define KORVANE_ORDER_ITEMS_COLUMNS(C)                                                             \
    KORVANE_ID_COLUMN(C)                                                                           \
    C(orderId, "order_id", qint64, notNull, required,                                              \
        .constraint = u"REFERENCES orders (id) ON DELETE CASCADE")                                 \
    C(productId, "product_id", qint64, nullable, optional,                                         \
        .constraint = u"REFERENCES products (id)")                                                 \
    C(productNameSnapshot, "product_name_snapshot", QString, notNull, required)                    \
    C(optionSnapshot, "option_snapshot", QString, nullable, optional)                              \
    C(unitPriceVnd, "unit_price_vnd", qint64, notNull, required, .check = u">= 0")                 \
    C(quantity, "quantity", qint64, notNull, startsAtOne, .check = u"> 0")                         \
    C(lineTotalVnd, "line_total_vnd", qint64, notNull, required)                                   \
    C(note, "note", QString, nullable, optional)                                                   \
    C(kitchenSentQty, "kitchen_sent_qty", qint64, notNull, optional, .defaultInteger = 0,          \
        .since = 7)

// The id is not the shared auto-increment column but an optional one with default 1, so the insert
// form accepts .id here. No column is required, which makes this the one table whose companion
// offers insert() without arguments. The default texts apply to columns left out of an insert;
// changing one later does not alter a profile already stored, so code must not compare against the
// default to learn whether the owner edited it.
#define KORVANE_SHOP_PROFILE_COLUMNS(C)                                                            \
    C(id, "id", qint64, notNull, optional, .defaultInteger = 1, .primaryKey = true)                \
    C(name, "name", QString, notNull, optional, .defaultText = u"Quán cà phê")                     \
    C(address, "address", QString, notNull, optional, .defaultText = u"")                          \
    C(phone, "phone", QString, notNull, optional, .defaultText = u"")                              \
    C(receiptFooter, "receipt_footer", QString, notNull, optional,                                 \
        .defaultText = u"PHIẾU TẠM TÍNH – KHÔNG PHẢI HÓA ĐƠN")                                     \
    C(taxCode, "tax_code", QString, notNull, optional, .defaultText = u"", .since = 3)             \
    C(ownerName, "owner_name", QString, notNull, optional, .defaultText = u"", .since = 3)         \
    C(businessLocation, "business_location", QString, notNull, optional, .defaultText = u"",       \
        .since = 3)                                                                                \
    C(ledgerTransactionText, "ledger_transaction_text", QString, notNull, optional,                \
        .defaultText = u"Bán hàng cho: Bán cho người tiêu dùng", .since = 3)

// The text key is the primary key and there is no id column, so a key that already exists must be
// updated, as a second plain insert fails. Values are text and never null: numbers and flags have
// to be converted by the code that reads and writes them, and a setting without a value is a
// missing row.
#define KORVANE_APP_SETTINGS_COLUMNS(C)                                                            \
    C(key, "key", QString, notNull, required, .primaryKey = true)                                  \
    C(value, "value", QString, notNull, required)

// The iteration count is stored per row, so a new count can be used for new PINs while older rows
// still verify with the count they were hashed with; hash, salt and count must therefore be
// written together. Hash and salt carry the secret option, and a further column with PIN material
// needs it too. The role has no default, so each insert must choose one. Both timestamps come from
// the caller: the list gives updatedAt no automatic change, so every update has to set it. A null
// lockedUntil means no lock time is stored.
#define KORVANE_STAFF_USERS_COLUMNS(C)                                                             \
    KORVANE_ID_COLUMN(C)                                                                           \
    C(displayName, "display_name", QString, notNull, required, .minLength = 1, .maxLength = 50)    \
    C(role, "role", StaffRole, notNull, required)                                                  \
    C(pinHash, "pin_hash", QString, notNull, required, .secret = true)                             \
    C(pinSalt, "pin_salt", QString, notNull, required, .secret = true)                             \
    C(pinIterations, "pin_iterations", qint64, notNull, required)                                  \
    C(isActive, "is_active", bool, notNull, optional, .defaultInteger = 1)                         \
    C(failedAttempts, "failed_attempts", qint64, notNull, optional, .defaultInteger = 0)           \
    C(lockedUntil, "locked_until", QDateTime, nullable, optional)                                  \
    C(mustChangePin, "must_change_pin", bool, notNull, optional, .defaultInteger = 0)              \
    C(createdAt, "created_at", QDateTime, notNull, required)                                       \
    C(updatedAt, "updated_at", QDateTime, notNull, required)

// The actor's name is required while the id may be null and has no REFERENCES, so an entry stays
// readable when no staff row matches, and staff rows can go without touching the log. The target
// id is text, so numeric ids must be converted before they are stored or compared. Outcome falls
// back to "ok" when left out: code that logs a failure must set it explicitly, or the entry reads
// as a success.
#define KORVANE_AUDIT_LOG_COLUMNS(C)                                                               \
    KORVANE_ID_COLUMN(C)                                                                           \
    C(at, "at", QDateTime, notNull, required)                                                      \
    C(actorId, "actor_id", qint64, nullable, optional)                                             \
    C(actorName, "actor_name", QString, notNull, required)                                         \
    C(action, "action", QString, notNull, required)                                                \
    C(targetType, "target_type", QString, nullable, optional)                                      \
    C(targetId, "target_id", QString, nullable, optional)                                          \
    C(detail, "detail", QString, nullable, optional)                                               \
    C(outcome, "outcome", QString, notNull, optional, .defaultText = u"ok")

// Has the same shape as the application settings, but the value carries the secret option. The key
// does not, so nothing confidential belongs in a key name. As the key is the primary key,
// replacing a value is an update of the existing row.
#define KORVANE_SECURITY_SECRETS_COLUMNS(C)                                                        \
    C(key, "key", QString, notNull, required, .primaryKey = true)                                  \
    C(value, "value", QString, notNull, required, .secret = true)

// Opening a shift needs just the opening time; the closing columns are nullable because they are
// filled by a later update. Null and 0 differ there: a counted cash of 0 is a result, null means
// none was recorded. Opening cash cannot make that distinction, since it is never null and
// defaults to 0. The list neither limits the number of open shifts nor forces the closing columns
// to be set together, so the code that opens and closes shifts has to keep both rules.
#define KORVANE_SHIFTS_COLUMNS(C)                                                                  \
    KORVANE_ID_COLUMN(C)                                                                           \
    C(openedAt, "opened_at", QDateTime, notNull, required)                                         \
    C(openedBy, "opened_by", qint64, nullable, optional)                                           \
    C(openedByName, "opened_by_name", QString, nullable, optional)                                 \
    C(openingCashVnd, "opening_cash_vnd", qint64, notNull, optional, .defaultInteger = 0)          \
    C(closedAt, "closed_at", QDateTime, nullable, optional)                                        \
    C(closedBy, "closed_by", qint64, nullable, optional)                                           \
    C(closedByName, "closed_by_name", QString, nullable, optional)                                 \
    C(expectedCashVnd, "expected_cash_vnd", qint64, nullable, optional)                            \
    C(countedCashVnd, "counted_cash_vnd", qint64, nullable, optional)                              \
    C(handoverVnd, "handover_vnd", qint64, nullable, optional)                                     \
    C(note, "note", QString, nullable, optional)

// Names are not unique, so the same name may appear under both kinds or twice under one; look
// categories up by id. Kind is required here and again on each money entry, and no constraint
// compares the two, so code that changes a category's kind must consider the entries that already
// use it.
#define KORVANE_MONEY_CATEGORIES_COLUMNS(C)                                                        \
    KORVANE_ID_COLUMN(C)                                                                           \
    C(name, "name", QString, notNull, required, .minLength = 1, .maxLength = 60)                   \
    C(kind, "kind", MoneyKind, notNull, required)                                                  \
    C(isActive, "is_active", bool, notNull, optional, .defaultInteger = 1)                         \
    C(sortOrder, "sort_order", qint64, notNull, optional, .defaultInteger = 0)

// Amounts are strictly positive, so the sign cannot show the direction: 50000 is stored as 50000
// whichever way it went, and kind has to be read with it. The business date is separate from the
// creation time, so an entry can be booked to another day than the one it was typed in. Unlike for
// staff, updatedAt may be null, which leaves room for an entry that was never edited. Voiding has
// its own columns, so a voided entry can remain in the table, and totals have to look at voidedAt.
#define KORVANE_MONEY_ENTRIES_COLUMNS(C)                                                           \
    KORVANE_ID_COLUMN(C)                                                                           \
    C(kind, "kind", MoneyKind, notNull, required)                                                  \
    C(amountVnd, "amount_vnd", qint64, notNull, required, .check = u"> 0")                         \
    C(categoryId, "category_id", qint64, notNull, required,                                        \
        .constraint = u"REFERENCES money_categories (id)")                                         \
    C(source, "source", MoneySource, notNull, required)                                            \
    C(businessDate, "business_date", QString, notNull, required, .minLength = 10, .maxLength = 10) \
    C(note, "note", QString, nullable, optional)                                                   \
    C(counterparty, "counterparty", QString, nullable, optional)                                   \
    C(createdAt, "created_at", QDateTime, notNull, required)                                       \
    C(updatedAt, "updated_at", QDateTime, nullable, optional)                                      \
    C(createdBy, "created_by", qint64, nullable, optional)                                         \
    C(createdByName, "created_by_name", QString, nullable, optional)                               \
    C(voidedAt, "voided_at", QDateTime, nullable, optional)                                        \
    C(voidedBy, "voided_by", qint64, nullable, optional)                                           \
    C(voidedByName, "voided_by_name", QString, nullable, optional)                                 \
    C(voidReason, "void_reason", QString, nullable, optional)

// Attachments go with their entry through the cascade. The entry id is not unique, so an entry may
// have several. The content is base64 text, which takes four characters for every three bytes: a
// 300000-byte image becomes 400000 characters. Reading full rows loads all of that, which matters
// when listing many entries.
#define KORVANE_MONEY_ATTACHMENTS_COLUMNS(C)                                                       \
    KORVANE_ID_COLUMN(C)                                                                           \
    C(entryId, "entry_id", qint64, notNull, required,                                              \
        .constraint = u"REFERENCES money_entries (id) ON DELETE CASCADE")                          \
    C(dataBase64, "data_base64", QString, notNull, required)                                       \
    C(createdAt, "created_at", QDateTime, notNull, required)

// Quantity, value and average cost are stored totals with default 0, next to the rows of
// stock_movements, and no constraint links the two. Code that records a movement must update these
// columns in the same transaction, or they drift from the history. There is no lower limit on the
// quantity, so stock may go below zero and code that divides by it must handle 0 and negative
// numbers. The unit is short text of 1 to 12 characters, so "kg" fits and an empty one does not.
#define KORVANE_INGREDIENTS_COLUMNS(C)                                                             \
    KORVANE_ID_COLUMN(C)                                                                           \
    C(name, "name", QString, notNull, required, .minLength = 1, .maxLength = 80)                   \
    C(unit, "unit", QString, notNull, required, .minLength = 1, .maxLength = 12)                   \
    C(minStock, "min_stock", qint64, notNull, optional, .defaultInteger = 0)                       \
    C(isActive, "is_active", bool, notNull, optional, .defaultInteger = 1)                         \
    C(stockQty, "stock_qty", qint64, notNull, optional, .defaultInteger = 0)                       \
    C(stockValueVnd, "stock_value_vnd", qint64, notNull, optional, .defaultInteger = 0)            \
    C(avgCostMilli, "avg_cost_milli", qint64, notNull, optional, .defaultInteger = 0)              \
    C(createdAt, "created_at", QDateTime, notNull, required)

// Packs are deleted along with their ingredient. The pack size is a whole number above 0, so a
// pack of half a unit cannot be stored and the ingredient's unit has to be fine enough for its
// smallest pack. Stock movements keep a pack name as plain text without a reference, so renaming
// or deleting a pack leaves them as they were.
#define KORVANE_INGREDIENT_PACKS_COLUMNS(C)                                                        \
    KORVANE_ID_COLUMN(C)                                                                           \
    C(ingredientId, "ingredient_id", qint64, notNull, required,                                    \
        .constraint = u"REFERENCES ingredients (id) ON DELETE CASCADE")                            \
    C(name, "name", QString, notNull, required, .minLength = 1, .maxLength = 60)                   \
    C(qtyBase, "qty_base", qint64, notNull, required, .check = u"> 0")

// The unique key on product and ingredient allows one line per pair: when a product with 18 of an
// ingredient needs 5 more, the line must be updated to 23, as a second insert fails. Neither
// reference cascades, so the lines must be removed before their product or ingredient can be
// deleted.
#define KORVANE_RECIPE_LINES_COLUMNS(C)                                                            \
    KORVANE_ID_COLUMN(C)                                                                           \
    C(productId, "product_id", qint64, notNull, required,                                          \
        .constraint = u"REFERENCES products (id)")                                                 \
    C(ingredientId, "ingredient_id", qint64, notNull, required,                                    \
        .constraint = u"REFERENCES ingredients (id)")                                              \
    C(qty, "qty", qint64, notNull, required, .check = u"> 0")

// The quantity is a change, not an amount, so it has no positive check as recipe lines do: -10
// against a recipe line of 30 leaves 20. Nothing requires the ingredient to occur in the product's
// recipe, or the sum to stay above zero, so the code that combines them must cope with both. One
// option can list an ingredient once.
#define KORVANE_OPTION_RECIPE_LINES_COLUMNS(C)                                                     \
    KORVANE_ID_COLUMN(C)                                                                           \
    C(optionId, "option_id", qint64, notNull, required,                                            \
        .constraint = u"REFERENCES product_options (id)")                                          \
    C(ingredientId, "ingredient_id", qint64, notNull, required,                                    \
        .constraint = u"REFERENCES ingredients (id)")                                              \
    C(qtyDelta, "qty_delta", qint64, notNull, required)

// The quantity is signed and unchecked, so a movement can add or remove stock. Only the ingredient
// is a real reference, and without a cascade: an ingredient with movements cannot be deleted while
// foreign keys are enforced. The order, product, reversal and count ids are plain integers, so
// deleting an order leaves its movements in place, and a lookup by such an id may find nothing. No
// unique key covers reversesId, so code that reverses a movement must first look for an existing
// reversal.
#define KORVANE_STOCK_MOVEMENTS_COLUMNS(C)                                                         \
    KORVANE_ID_COLUMN(C)                                                                           \
    C(ingredientId, "ingredient_id", qint64, notNull, required,                                    \
        .constraint = u"REFERENCES ingredients (id)")                                              \
    C(kind, "kind", StockKind, notNull, required)                                                  \
    C(qty, "qty", qint64, notNull, required)                                                       \
    C(valueVnd, "value_vnd", qint64, notNull, optional, .defaultInteger = 0)                       \
    C(businessDate, "business_date", QString, notNull, required, .minLength = 10, .maxLength = 10) \
    C(createdAt, "created_at", QDateTime, notNull, required)                                       \
    C(createdBy, "created_by", qint64, nullable, optional)                                         \
    C(createdByName, "created_by_name", QString, nullable, optional)                               \
    C(supplier, "supplier", QString, nullable, optional)                                           \
    C(packName, "pack_name", QString, nullable, optional)                                          \
    C(note, "note", QString, nullable, optional)                                                   \
    C(orderId, "order_id", qint64, nullable, optional)                                             \
    C(productId, "product_id", qint64, nullable, optional)                                         \
    C(reversesId, "reverses_id", qint64, nullable, optional)                                       \
    C(countId, "count_id", qint64, nullable, optional)

// Insert the count before its lines, since they need its id for their own reference. Deleting a
// count removes the lines by cascade but not the stock movements that carry its id, as that column
// has no constraint; undoing a count therefore takes more than deleting this row.
#define KORVANE_STOCK_COUNTS_COLUMNS(C)                                                            \
    KORVANE_ID_COLUMN(C)                                                                           \
    C(countedAt, "counted_at", QDateTime, notNull, required)                                       \
    C(businessDate, "business_date", QString, notNull, required, .minLength = 10, .maxLength = 10) \
    C(createdBy, "created_by", qint64, nullable, optional)                                         \
    C(createdByName, "created_by_name", QString, nullable, optional)                               \
    C(note, "note", QString, nullable, optional)

// System, counted and difference quantities are all stored, so a line keeps the figures of its
// count even after the stock changes. No check makes the three agree, and the list does not fix
// the sign of the difference, so every writer must compute it the same way. The difference in
// value is 0 when left out. Unlike recipe lines, a pair of count and ingredient may repeat, so
// readers should not assume one line per ingredient.
#define KORVANE_STOCK_COUNT_LINES_COLUMNS(C)                                                       \
    KORVANE_ID_COLUMN(C)                                                                           \
    C(countId, "count_id", qint64, notNull, required,                                              \
        .constraint = u"REFERENCES stock_counts (id) ON DELETE CASCADE")                           \
    C(ingredientId, "ingredient_id", qint64, notNull, required,                                    \
        .constraint = u"REFERENCES ingredients (id)")                                              \
    C(systemQty, "system_qty", qint64, notNull, required)                                          \
    C(countedQty, "counted_qty", qint64, notNull, required)                                        \
    C(diffQty, "diff_qty", qint64, notNull, required)                                              \
    C(diffValueVnd, "diff_value_vnd", qint64, notNull, optional, .defaultInteger = 0)

// Product and option are kept as text, and the only reference is to the order, so a record
// outlives the order item it concerns but goes when the order is deleted. The quantity is the
// positive number cancelled: 2 cancelled portions are stored as 2, never -2. A new row starts with
// printed at 0, so code that prints the record has to set the flag afterwards.
#define KORVANE_KITCHEN_CANCELS_COLUMNS(C)                                                         \
    KORVANE_ID_COLUMN(C)                                                                           \
    C(orderId, "order_id", qint64, notNull, required,                                              \
        .constraint = u"REFERENCES orders (id) ON DELETE CASCADE")                                 \
    C(productName, "product_name", QString, notNull, required)                                     \
    C(optionName, "option_name", QString, nullable, optional)                                      \
    C(note, "note", QString, nullable, optional)                                                   \
    C(qty, "qty", qint64, notNull, required, .check = u"> 0")                                      \
    C(createdAt, "created_at", QDateTime, notNull, required)                                       \
    C(printed, "printed", bool, notNull, optional, .defaultInteger = 0)

// The 23 tables in creation order:
//  T(ClassName, RowClass, accessor, "sql_name", since, COLUMNS, "unique,key;other,key")
#define KORVANE_TABLES(T)                                                                          \
    T(Categories, Category, categories, "categories", 1, KORVANE_CATEGORIES_COLUMNS, "")           \
    T(Products, Product, products, "products", 1, KORVANE_PRODUCTS_COLUMNS, "")                    \
    T(ProductOptions, ProductOption, productOptions, "product_options", 1,                         \
        KORVANE_PRODUCT_OPTIONS_COLUMNS, "")                                                       \
    T(DiningTables, DiningTable, diningTables, "dining_tables", 1, KORVANE_DINING_TABLES_COLUMNS,  \
        "")                                                                                        \
    T(Orders, CafeOrder, orders, "orders", 1, KORVANE_ORDERS_COLUMNS, "business_date,code")        \
    T(OrderItems, OrderItem, orderItems, "order_items", 1, KORVANE_ORDER_ITEMS_COLUMNS, "")        \
    T(ShopProfile, ShopProfileData, shopProfile, "shop_profile", 1, KORVANE_SHOP_PROFILE_COLUMNS,  \
        "")                                                                                        \
    T(AppSettings, AppSetting, appSettings, "app_settings", 1, KORVANE_APP_SETTINGS_COLUMNS, "")   \
    T(StaffUsers, StaffUser, staffUsers, "staff_users", 2, KORVANE_STAFF_USERS_COLUMNS, "")        \
    T(AuditLog, AuditLogData, auditLog, "audit_log", 2, KORVANE_AUDIT_LOG_COLUMNS, "")             \
    T(SecuritySecrets, SecuritySecret, securitySecrets, "security_secrets", 2,                     \
        KORVANE_SECURITY_SECRETS_COLUMNS, "")                                                      \
    T(Shifts, Shift, shifts, "shifts", 4, KORVANE_SHIFTS_COLUMNS, "")                              \
    T(MoneyCategories, MoneyCategory, moneyCategories, "money_categories", 5,                      \
        KORVANE_MONEY_CATEGORIES_COLUMNS, "")                                                      \
    T(MoneyEntries, MoneyEntry, moneyEntries, "money_entries", 5, KORVANE_MONEY_ENTRIES_COLUMNS,   \
        "")                                                                                        \
    T(MoneyAttachments, MoneyAttachment, moneyAttachments, "money_attachments", 5,                 \
        KORVANE_MONEY_ATTACHMENTS_COLUMNS, "")                                                     \
    T(Ingredients, Ingredient, ingredients, "ingredients", 6, KORVANE_INGREDIENTS_COLUMNS, "")     \
    T(IngredientPacks, IngredientPack, ingredientPacks, "ingredient_packs", 6,                     \
        KORVANE_INGREDIENT_PACKS_COLUMNS, "")                                                      \
    T(RecipeLines, RecipeLine, recipeLines, "recipe_lines", 6, KORVANE_RECIPE_LINES_COLUMNS,       \
        "product_id,ingredient_id")                                                                \
    T(OptionRecipeLines, OptionRecipeLine, optionRecipeLines, "option_recipe_lines", 6,            \
        KORVANE_OPTION_RECIPE_LINES_COLUMNS, "option_id,ingredient_id")                            \
    T(StockMovements, StockMovement, stockMovements, "stock_movements", 6,                         \
        KORVANE_STOCK_MOVEMENTS_COLUMNS, "")                                                       \
    T(StockCounts, StockCount, stockCounts, "stock_counts", 6, KORVANE_STOCK_COUNTS_COLUMNS, "")   \
    T(StockCountLines, StockCountLine, stockCountLines, "stock_count_lines", 6,                    \
        KORVANE_STOCK_COUNT_LINES_COLUMNS, "")                                                     \
    T(KitchenCancels, KitchenCancel, kitchenCancels, "kitchen_cancels", 7,                         \
        KORVANE_KITCHEN_CANCELS_COLUMNS, "")
