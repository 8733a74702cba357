#include "lan/held_answers.h"

namespace {

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Whether `sql` names `table` as a whole word (quoted or not). A column of the same name counts
// too: forgetting an answer too many costs a read, keeping one too many a run again.
bool names(const QString &sql, const QString &table)
{
    for (qsizetype at = sql.indexOf(table, 0, Qt::CaseInsensitive); at >= 0;
        at = sql.indexOf(table, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + table.size();
        if ((at == 0 || !isNamePart(sql.at(at - 1))) && (end == sql.size() || !isNamePart(sql.at(end))))
            return true;
    }
    return false;
}

} // namespace

void HeldAnswers::keep(const SqlStatement &read, const LanValue &answer)
{
    const std::lock_guard lock(mutex_);
    held_.removeIf([&](const Held &h) { return h.read.sql == read.sql && h.read.args == read.args; });
    if (!answer.isList() || answer.toList().size() > maxValues)
        return;
    if (held_.size() >= maxSelects)
        held_.removeFirst();
    held_.append({read, answer});
}

std::optional<LanValue> HeldAnswers::find(const QString &sql, const SqlArgs &args) const
{
    const std::lock_guard lock(mutex_);
    for (const Held &h : held_) {
        if (h.read.sql == sql && h.read.args == args)
            return h.answer;
    }
    return std::nullopt;
}

void HeldAnswers::forgetReadsOf(const TableUpdates &changed)
{
    const std::lock_guard lock(mutex_);
    held_.removeIf([&](const Held &h) {
        for (const TableUpdate &update : changed) {
            if (names(h.read.sql, update.table))
                return true;
        }
        return false;
    });
}

void HeldAnswers::clear()
{
    const std::lock_guard lock(mutex_);
    held_.clear();
}
