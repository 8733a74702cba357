#pragma once

#include "data/db/sql_value.h"
#include "data/db/table_update.h"
#include "lan/lan_value.h"

#include <QList>

#include <mutex>
#include <optional>

// The last answer of each select a LAN client made outside a transaction, as it came over the
// link: what the tablet already holds (the watched lists' runs, a read made ahead of a change).
// A transaction that reads before it opens at the host takes its reads from here, each checked
// at the host when it opens (the digest of these same bytes), so an answer that changed
// meanwhile costs a run again, never a wrong write; one that did not saves the crossing.
//
// This machine's own change makes what it held of the tables it wrote worthless (the rows it
// holds are most likely the ones it changed), so those go; another machine's change does not
// (it most likely changed other rows, and the host's check tells when not).
//
// Bounded: the most recent answers of a few dozen selects, none of a long list (a report's
// rows are no change's read). Any thread may call it.
class HeldAnswers
{
public:
    void keep(const SqlStatement &read, const LanValue &answer);
    std::optional<LanValue> find(const QString &sql, const SqlArgs &args) const;
    // Forgets the answers of every select whose text names one of the tables changed.
    void forgetReadsOf(const TableUpdates &changed);
    // A held answer turned out wrong: what is held is no better than a guess any more.
    void clear();

    static constexpr qsizetype maxSelects = 64;
    // Values in one answer's encoding (names and every row's values) beyond which it is not
    // held: a cart's lines or an order's row are far below.
    static constexpr qsizetype maxValues = 4096;

private:
    struct Held
    {
        SqlStatement read;
        LanValue answer;
    };
    mutable std::mutex mutex_;
    QList<Held> held_; // the most recently kept last
};
