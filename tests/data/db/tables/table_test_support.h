#pragma once

#include "data/db/tables/table_classes.h"

#include <ostream>

// Rows and change sets print in their text form when an expectation on them fails.
template<class Record>
requires requires(const Record &r)
{
    {
        r.toString()
        } -> std::same_as<QString>;
    Record::sourceTable;
}
void PrintTo(const Record &record, std::ostream *os)
{
    *os << record.toString().toStdString();
}
