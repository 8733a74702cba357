#pragma once

#include "data/db/query_executor.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

// What a write answers: the id of the row an insert made, or the number of rows an update or
// a delete changed. The answer is waited for only when it is read (value()), so a caller that
// never reads it never waits for it; inside a transaction its failure is then the
// transaction's, thrown by a later statement of it or its commit at the latest. Read after the
// transaction it was written in rolled back, it throws DatabaseError: that write is undone.
class WriteAnswer
{
public:
    // An answer already known.
    explicit WriteAnswer(qint64 known = 0);

    // The answer, waiting for it when it has not come yet. Throws the write's failure, or the
    // failure of a write before it in the same transaction.
    qint64 value() const;
    operator qint64() const { return value(); }

    // Whether the answer is in hand, so that reading it waits for nothing.
    bool isKnown() const;

private:
    friend class AppDatabase;
    struct State
    {
        QueryExecutor::LaterNumber answer;
        std::function<void()> awaitWrites; // waits for the writes sent without waiting
        quint64 writeNumber = 0; // the database's count of writes when it was sent
        bool isInsert = false;
        mutable std::optional<qint64> known;
    };
    explicit WriteAnswer(std::shared_ptr<const State> state);

    std::shared_ptr<const State> state_;
};
