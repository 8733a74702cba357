#pragma once

#include "data/db/table_update.h"

#include <QList>

// A delete on `parent` also deletes rows of `child` (an ON DELETE CASCADE reference), so it
// is reported on the child too.
struct UpdateRule
{
    QString parent;
    QString child;
};

// The cascades of the shop schema, in the order they are applied.
const QList<UpdateRule> &updateRules();

// The reported changes plus, transitively, a delete on the child of every rule whose parent
// was deleted or changed without a kind. Inserts and updates do not widen.
TableUpdates widenUpdates(
    const TableUpdates &reported, const QList<UpdateRule> &rules = updateRules());
