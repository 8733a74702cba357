#pragma once

#include "data/db/sql_value.h"

#include <exception>
#include <memory>
#include <optional>

// The rows of a select started with AppDatabase::fetch. The select runs before any later
// statement of its caller, so it reads what a select made at that moment would read; its rows
// are waited for when they are read (get()). Several selects started one after the other are
// then answered together.
class FetchedRows
{
public:
    // The rows; throws what the select threw (its own failure alone, not another's).
    const SqlResult &get() const;

private:
    friend class AppDatabase;
    struct State
    {
        SqlStatement read;
        std::optional<SqlResult> rows;
        std::exception_ptr failure;
        bool ran = false;
    };
    explicit FetchedRows(std::shared_ptr<State> state, class AppDatabase &db)
        : state_(std::move(state))
        , db_(&db)
    { }

    std::shared_ptr<State> state_;
    class AppDatabase *db_;
};
