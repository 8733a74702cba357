#pragma once

#include <QString>

#include <exception>

// A failure as a log line may name it: SQLite's codes and their general meaning for a refused
// statement, a person's sentence as it was shown, and for the data layer's other failures
// their message up to its first ": ", after which those messages carry the statement or the
// values they concern. Never a statement's text or the values it carried.
QString loggedFailure(const std::exception &failure);
