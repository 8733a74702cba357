#pragma once

#include "data/db/database_error.h"

// The link to the database's host ended before a statement's answer came: whether the host
// ran it (a commit included) is not known here.
class LinkLost : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// A write the host stored whose answer the link lost, and which the host could tell only as
// stored: its count of rows changed is not known. Thrown only to a caller that reads that count.
class ChangedCountNotKnown : public DatabaseError
{
public:
    ChangedCountNotKnown()
        : DatabaseError(QStringLiteral(
            "The host kept the write; the link lost how many rows it changed."))
    { }
};
