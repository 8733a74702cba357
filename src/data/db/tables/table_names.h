#pragma once

#include "data/db/tables/table_definitions.h"

// The names of the 23 tables' row and descriptor classes, without their definitions, for
// headers that only pass them around. Code that reads or writes a table includes
// table_classes.h.
template<class Def> class Table;

#define KORVANE_NAME_TABLE(Class, RowClass, ...)                                                   \
    struct RowClass;                                                                               \
    struct Class##Def;                                                                             \
    using Class##Table = Table<Class##Def>;
KORVANE_TABLES(KORVANE_NAME_TABLE)
#undef KORVANE_NAME_TABLE
