#pragma once

// The table accessors, index definitions and schema lists of the shop database. AppDatabase
// derives from this class.
class AppDatabaseTables
{
public:
    virtual ~AppDatabaseTables() = default;
};
