#pragma once

#include "data/db/database_error.h"

// The link to the database's host ended before a statement's answer came: whether the host
// ran it (a commit included) is not known here.
class LinkLost : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};
