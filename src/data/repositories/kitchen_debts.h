#pragma once

#include "data/repositories/kitchen_delta.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

class AppDatabase;

// Which orders the kitchen is owed something by, read from the stored lines, cancellations and
// started sends: every open order, whatever the date it was opened, and every order paid or
// voided on the business date of `now`, that holds units the kitchen was not sent (voided
// orders: none), take-backs it was not told of, or a started send no ticket carried. A debt
// ends when a ticket carries it or a person dismisses it; the date alone never ends it, so a
// table left open past midnight keeps what it owes. An order nobody tried to send to the
// kitchen owes nothing yet.
//
// Runs on the database worker.
class KitchenDebts
{
public:
    // Oldest first (by opening time, then id).
    static QList<KitchenPending> owedAt(AppDatabase &db, const QDateTime &now);
    // The tables the read depends on, for a live query.
    static QStringList tables();
};
