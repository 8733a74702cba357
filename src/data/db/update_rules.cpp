/*
 * Follows deletes from parent to child tables with a work list until no new one turns up.
 */
#include "data/db/update_rules.h"

const QList<UpdateRule> &updateRules()
{
    static const QList<UpdateRule> rules = {
        {QStringLiteral("orders"), QStringLiteral("order_items")},
        {QStringLiteral("money_entries"), QStringLiteral("money_attachments")},
        {QStringLiteral("ingredients"), QStringLiteral("ingredient_packs")},
        {QStringLiteral("stock_counts"), QStringLiteral("stock_count_lines")},
        {QStringLiteral("orders"), QStringLiteral("kitchen_cancels")},
    };
    return rules;
}

TableUpdates widenUpdates(const TableUpdates &reported, const QList<UpdateRule> &rules)
{
    QList<TableUpdate> work(reported.cbegin(), reported.cend());
    TableUpdates result;
    while (!work.isEmpty()) {
        const TableUpdate entry = work.takeLast();
        result.insert(entry);
        // An entry without a kind may hide a delete, so it widens like one.
        if (entry.kind && *entry.kind != UpdateKind::remove)
            continue;
        for (const UpdateRule &rule : rules) {
            const TableUpdate cascaded {rule.child, UpdateKind::remove};
            // Skipping deletes already in the result ends the loop even for rules that form a
            // circle. A delete on "orders" adds "kitchen_cancels" and "order_items", which are
            // parents of nothing.
            if (rule.parent == entry.table && !result.contains(cascaded))
                work.append(cascaded);
        }
    }
    return result;
}
