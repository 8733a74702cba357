/*
 * Looks for a write's number when it is asked for, and waits for the pending writes only if it has
 * not come.
 */
#include "data/db/write_answer.h"

#include "data/db/database_error.h"

WriteAnswer::WriteAnswer(qint64 known)
    : state_([known] {
        auto state = std::make_shared<State>();
        state->known = known;
        return state;
    }())
{ }

WriteAnswer::WriteAnswer(std::shared_ptr<const State> state)
    : state_(std::move(state))
{ }

bool WriteAnswer::isKnown() const
{
    // The number found is kept in the shared state, so copies of this answer have it too.
    if (!state_->known && state_->answer)
        state_->known = state_->answer();
    return state_->known.has_value();
}

qint64 WriteAnswer::value() const
{
    if (isKnown())
        return *state_->known;
    if (state_->awaitWrites)
        state_->awaitWrites();
    if (isKnown())
        return *state_->known;
    throw DatabaseError(
        QStringLiteral("The answer of a write was asked for after its transaction rolled back."));
}
