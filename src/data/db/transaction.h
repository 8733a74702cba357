#pragma once

class AppDatabase;

// One transaction of the calling thread, rolled back when the guard ends without commit().
// Inside another transaction of the same thread it is a savepoint: its rollback undoes only
// its own writes, and its commit hands its change reports to the enclosing transaction.
// While it is open, statements of other threads wait.
class Transaction
{
public:
    // Begins the transaction. Throws when the database is closed, cannot begin, or the
    // enclosing transaction was already lost.
    explicit Transaction(AppDatabase &db);
    // Whose caller runs it again from its start when it fails with ReadChangedError.
    enum class RunsAgain { onAChangedRead };
    Transaction(AppDatabase &db, RunsAgain);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Commits. Throws when the commit fails, or when SQLite already rolled the whole
    // transaction back after an error; the guard then rolls back when it ends. When what
    // ended it was a stop with a sentence for the user (a LAN host's limit), that is a
    // TransactionLostException with the same sentence, as is every statement of it after.
    void commit();

private:
    AppDatabase &db_;
    int depth_;
    bool done_ = false;
};
