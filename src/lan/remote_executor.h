#pragma once

#include "data/db/query_executor.h"
#include "lan/held_answers.h"
#include "lan/lan_value.h"
#include "lan/remote_protocol.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// How a remote executor reaches the host: one request at a time from the calling thread.
class RemoteTransport
{
public:
    virtual ~RemoteTransport() = default;
    // Sends a request payload and waits for its result. Throws the host's failure (an
    // SqlError or AppException when the host marked it so, else RemoteDatabaseError),
    // RemoteCancelled, or the connection-closed DatabaseError.
    virtual LanValue request(const LanValue &payload) = 0;
    // Sends a request and returns at once; calling the result waits for the answer and
    // returns or throws as request() does. Requests are answered in the order they are sent.
    // `onArrival`, when given, is called as the answer (or failure) arrives, on the thread
    // that hears the host's notices and in order with them, before the answer can be read.
    using Pending = std::function<LanValue()>;
    virtual Pending send(const LanValue &payload, std::function<void()> onArrival = {});
    // Sends a notice payload without waiting; a closed connection is ignored.
    virtual void notify(const LanValue &payload) = 0;
    // The executor controls the host of this link takes (the written ones until it said more).
    virtual remote::ClientControls controls() const { return {}; }
    // The number of the link requests go over now; each later link has a higher one. A
    // transport of one link only has none above its own.
    virtual quint64 linkNumber() const { return 0; }
    // Waits until a link numbered above `number` carries requests; false when none does by
    // `deadline`, or the transport closed.
    virtual bool awaitLinkAfter(quint64 number, std::chrono::steady_clock::time_point deadline)
    {
        (void)number;
        (void)deadline;
        return false;
    }
    // Where the host's notices go.
    virtual void setNoticeSink(std::function<void(const TableUpdates &)> sink) = 0;
    // Ends the connection; later requests fail as closed.
    virtual void close() = 0;
};

// The executor of a LAN client's database: every statement is a request that the host runs
// on its own database. A transaction is opened at the host only when its first statement
// runs, and ended there only when it was opened. With a host that takes the faster controls
// the client names each level it opens, so the opening travels with that first statement
// instead of waiting for an answer of its own; a commit travels without waiting for the
// writes sent before it, telling the host how many failures of that level its caller has been
// told of, and the host refuses it when one more failed (the caller then reads that failure
// and rolls back; both count as remote_protocol.h states). With any other host the client
// waits for the host's number of each level and reads every answer of a level before its
// commit goes. With a host that also checks
// reads, a transaction reads as though outside it until its first write: the opening then
// carries a check of each of those reads, which the host runs inside the transaction before
// anything else, so the host's turn is never held while an answer crosses the link. A read
// that answers differently by then fails the transaction with ReadChangedError (never counted
// as a failure its caller was told of, so no commit goes through it, and a commit refused
// after it fails with it too), and its caller runs it again, reading before it opens once
// more (AppDatabase::transaction); the rollback of such a run goes without a wait. Those reads
// take the answers the client already holds where it can (HeldAnswers: the last answer of each
// select made outside a transaction), so that a change to what a screen shows crosses the link
// once, with its checks, its writes and its commit; after a check failed, the run again reads
// anew. When the link ends before the answer
// of an outermost commit came, the commit went or may have gone: with a host that answers
// the question of outcomes the executor waits (a bounded time) for the next link and asks the
// host what became of the transaction, then returns as committed, with the ids its inserts
// were given, or fails as not stored; without an answer it fails as a lost link, saying that
// whether the change was stored is not known; such a commit is asked about again later
// (settleUnknownChange), so that what it did is never done twice in silence. A write outside a
// transaction goes, to a host that answers that question, as a transaction of its own (its
// opening, the write and the commit in one crossing), so that its lost answer is settled the
// same way; a select outside one that meets a lost link waits for the next link and asks again.
// A transaction whose link went before its commit
// was sent fails as not stored, the commit never sent over another link. The host's file is never
// created or upgraded from here: the client checks that the host's schema is the one it
// speaks and refuses the database otherwise.
class RemoteExecutor final : public QueryExecutor
{
public:
    explicit RemoteExecutor(std::shared_ptr<RemoteTransport> transport, int schemaVersion = 7);

    void ensureOpen() override;
    SqlResult select(const QString &sql, const SqlArgs &args) override;
    // The selects leave one behind the other and their answers are read once all are sent.
    QList<SqlResult> selectTogether(const QList<SqlStatement> &reads) override;
    qint64 insert(const QString &sql, const SqlArgs &args) override;
    qint64 update(const QString &sql, const SqlArgs &args) override;
    void execute(const QString &sql, const SqlArgs &args) override;
    // Inside a transaction the statement is sent at once and its answer read before the next
    // request waits for its own: the host runs the requests of one executor in the order sent.
    void writeUnanswered(const QString &sql, const SqlArgs &args) override;
    // Inside a transaction sent as writeUnanswered sends a write: its answer, and so the id
    // or the count, is read with the next request that waits (the commit at the latest).
    LaterNumber writeLater(const QString &sql, const SqlArgs &args, bool returnsId) override;
    // Reads the answers of the writes sent without waiting, as the next request would.
    void awaitWrites() override;
    // The writes as batch messages of a bounded size (as many as they need), each distinct
    // text sent once per message; inside a transaction they are sent without waiting, as
    // writeUnanswered sends one write.
    void writeBatch(const QList<SqlStatement> &writes) override;
    void executeBatch(const QStringList &statements) override;
    // Inside a transaction: the savepoint's opening, the writes and an end-or-undo, all sent
    // without waiting; their failures are the savepoint's alone, and are logged.
    bool writeBatchOrNoneUnanswered(const QList<SqlStatement> &writes, int depth) override;
    void begin(int depth) override;
    // Reads before the transaction opens at the host, when the host checks reads.
    void beginRunningAgain() override;
    bool holdsAHostsTurn() const override { return true; }
    bool forgetAnswersInHand() override;
    void commit(int depth) override;
    void rollback(int depth) override;
    void close() override;
    void setPeerUpdateSink(std::function<void(const TableUpdates &)> sink) override;
    void publishUpdates(const TableUpdates &updates) override;
    // Sent behind the next statement outside a transaction, or the outermost commit, in the
    // same crossing of the link; a select outside a transaction then takes an equal one's
    // answer. A write, or another machine's change notice that came after an answer, makes
    // the answers not yet taken worthless; so does any failure, which leaves the select to
    // ask for itself.
    void readAhead(const QList<SqlStatement> &reads) override;
    bool readsAhead() const override { return true; }
    void sendReadsAheadNow() override;
    bool awaitsAnswerTo(const SqlStatement &read) const override;
    void setAnswerSink(std::function<void()> sink) override;
    // Asks the host, over a link after the one that lost it (waiting for one within the
    // outcome wait), what became of the last commit told as not known. Settled, it is
    // forgotten; a host that does not answer the question leaves it not known.
    std::optional<UnknownChange> settleUnknownChange() override;
    std::optional<qint64> unknownChangeName() const override;
    // Waits for a link within the outcome wait (one after the link that lost it, for a change
    // of this run) and asks.
    UnknownChange settleChangeNamed(qint64 name) override;

    // The sentence shown when the host's schema differs from this program's.
    static QString versionMismatch(int hostVersion, int clientVersion);
    // How long a commit whose answer a link lost waits for the next link to ask what became of
    // it: the client's retry loop links again within a few seconds of a host that is there.
    static constexpr std::chrono::seconds outcomeWait {15};
    // The failures of such a commit, as the person reads them.
    static QString notStoredText();
    static QString notKnownText();

private:
    LanValue statement(int method, const QString &sql, const SqlArgs &args);
    // Whether a select now reads outside the open transaction, to be checked at its opening.
    bool readsOutside() const;
    // A select of the root database, which may take an answer read ahead; one that a
    // transaction reads before it opens may take an answer already held.
    LanValue rootSelect(const QString &sql, const SqlArgs &args);
    // The answer a select made outside may take without crossing the link: one read ahead
    // (good until another machine's change notice comes after it), else, for a read that the
    // host will check,
    // the last answer held.
    std::optional<LanValue> answerInHand(const QString &sql, const SqlArgs &args);
    void noteCheckedRead(const QString &sql, const SqlArgs &args, const LanValue &answer);
    LanValue currentExecutor();
    // Sends `payload`, reads the answers of the writes sent before it (which come first) and
    // waits for its own; what was read ahead is worthless after it, unless it is a select
    // outside a transaction (`keepsReadsAhead`). With `withReadsAhead`, the reads queued to go
    // ahead follow it in the same crossing.
    LanValue request(const LanValue &payload, bool keepsReadsAhead = false);
    LanValue requestWithReadsAhead(const LanValue &payload);
    // Sends the commit of the outermost level; a refusal after a failed check is that check's
    // ReadChangedError.
    void commitOutermost(const LanValue &payload);
    LanValue exchange(const LanValue &payload, bool keepsReadsAhead, bool withReadsAhead);
    // As exchange, for several payloads sent one behind the other before any answer is read;
    // throws the first failure once every answer is read. `atRoot`: they name no level, so
    // their failures are no level's.
    QList<LanValue> exchangeTogether(const QList<LanValue> &payloads, bool keepsReadsAhead,
        bool withReadsAhead, bool atRoot = false);
    // Waits for `answer`, a request of level `depth`, and returns it; a failure it throws is
    // one that level's caller is told of.
    LanValue awaitAnswer(const RemoteTransport::Pending &answer, int depth);
    void noteToldFailures(int depth, qint64 count);
    // The link that carried the outermost transaction `level` ended before its commit's answer
    // came: returns when the host says it committed (its inserts' ids then answered), else
    // throws.
    struct Level;
    void settleLostCommit(const Level &level);
    // The link that carried the open transaction is gone, and with it whatever the host held
    // of it: a rollback has nothing to send.
    void forgetTransactionAtTheHost();
    void sendReadsAhead();
    // The answer of a select read ahead equal to this one; none when there is none or it
    // failed, or (unless `evenAfterANotice`, for a read the host checks) another machine's
    // change notice came after the answer. `onlyCome`: only an answer that has come, never
    // waiting for one on its way.
    std::optional<LanValue> answerReadAhead(const QString &sql, const SqlArgs &args,
        bool evenAfterANotice = false, bool onlyCome = false);
    // Sends `payload` inside a transaction without waiting for its answer, which the next
    // request reads; outside one, sends it and waits.
    // `kept` receives the answer once it is read.
    void sendUnanswered(const LanValue &payload,
        const std::shared_ptr<std::optional<LanValue>> &kept = nullptr);
    // Reads the answers of the writes sent without waiting and throws the first failure of
    // the current level or a deeper one; failures of outer levels are kept for them.
    void collectUnanswered();
    void keepFailure(const std::exception_ptr &failure, int depth, bool told = true);
    struct Unanswered;
    void settleFailure(const Unanswered &write, const std::exception_ptr &failure);
    // What the end-or-undo of a savepoint answered with a failure means for its writes.
    static void logUndoneSavepoint(const std::exception_ptr &failure);
    // A write outside a transaction (`payload` naming no executor): sent as a transaction of
    // its own where the host tells lost outcomes, so that a lost answer is told as stored
    // (with its id), not stored or not known; returns its answer.
    // None when the host stored it but its count of rows changed went with the lost answer.
    std::optional<LanValue> writeOutside(const LanValue &payload, bool returnsId);
    // Runs `read` (of the root database, nothing open at the host) again over the next link
    // when a link ends before its answer, within the outcome wait.
    template<class Read> auto acrossLinks(Read read) -> decltype(read());

    struct Level
    {
        remote::ClientControls controls; // the forms its transaction speaks, from its begin
        std::optional<qint64> executor; // its name, set once its opening is sent
        qint64 toldFailures = 0; // failures of its requests thrown to its caller
        bool undoesItself = false; // ended by an end-or-undo: its failures are nobody's
        bool readsOutside = false; // an outermost level that reads before it opens (checked)
        quint64 link = 0; // the number of the link its opening went over
    };
    // The reads of the open transaction made before it opened at the host, with the digests
    // of their answers: its opening checks them.
    struct CheckedRead
    {
        SqlStatement read;
        QByteArray digest;
    };
    QList<CheckedRead> checkedReads_;
    // The answers of the open transaction's inserts that return an id, in the order sent:
    // a commit whose answer was lost gets the missing ones from the host.
    QList<std::shared_ptr<std::optional<LanValue>>> insertAnswers_;
    bool readChanged_ = false; // a check of the open transaction failed

    // The database's sink for the host's notices, cleared when this executor closes so that a
    // notice arriving later never reaches a database that is gone.
    struct SinkHolder
    {
        std::mutex mutex;
        std::function<void(const TableUpdates &)> sink;
        std::atomic<quint64> notices = 0; // counted as each arrives, before the sink hears it
        std::function<void()> answers; // told of each answer read ahead as it comes
    };

    std::shared_ptr<RemoteTransport> transport_;
    std::shared_ptr<SinkHolder> sink_ = std::make_shared<SinkHolder>();
    int schemaVersion_;
    bool ready_ = false;
    bool closed_ = false;
    QList<Level> levels_;
    // Of the next level opened at the host. A run of the program starts at a number of its own,
    // so that the host, which remembers a machine's last transactions by name, never takes
    // one of this run for one of a run before it.
    qint64 nextName_;
    // Requests sent without waiting: writes, and the openings of levels.
    // What becomes of a failure read in an unanswered request's answer.
    enum class OnFailure {
        keep, // thrown by its level's next call (keepFailure)
        check, // a checked read's: the whole transaction's, never one its caller may pass
        drop, // a request of a savepoint that undoes itself: its end-or-undo tells
        log, // that end-or-undo: the savepoint was undone
        logRollback, // the rollback of a transaction whose read changed: the transaction is over
    };
    struct Unanswered
    {
        RemoteTransport::Pending answer;
        int depth; // the transaction level it was sent in (for an opening, the level opened)
        OnFailure onFailure = OnFailure::keep;
        std::shared_ptr<std::optional<LanValue>> kept; // its answer, for a caller who reads it
    };
    QList<Unanswered> unanswered_;
    // Failures of writes read while a deeper level was current: each belongs to its own
    // level and is thrown by that level's next call (its commit at the latest), and goes
    // when that level rolls back.
    struct Failure
    {
        std::exception_ptr error;
        int depth;
        // The failures of that level read so far and reported as this one, a check's
        // excepted: thrown, they count as told.
        qint64 count = 1;
    };
    QList<Failure> kept_;

    HeldAnswers held_;
    // The transaction begun last took a read from answers in hand (held or read ahead).
    bool tookHeldAnswers_ = false;

    QList<SqlStatement> toReadAhead_;
    // Selects sent ahead whose answers no select has taken yet.
    struct ReadAnswer
    {
        SqlStatement read;
        RemoteTransport::Pending answer;
        // The notices that had arrived when the answer did, once it did. The host tells of a
        // change after storing it and answers a select as soon as it has read it, over the one
        // ordered link: an answer that came after a notice already shows that change, and
        // only a notice after the answer may tell of one it does not show.
        struct Arrival
        {
            std::atomic<bool> arrived = false;
            std::atomic<quint64> notices = 0;
        };
        std::shared_ptr<Arrival> arrival;
        // Whether a notice came after its answer (which has come).
        bool outdated(quint64 notices) const
        {
            return arrival->arrived.load() && arrival->notices.load() != notices;
        }
    };
    QList<ReadAnswer> readAnswers_;

    // The last outermost transaction whose commit was told as not known.
    struct Unsettled
    {
        qint64 name;
        quint64 link; // the link that lost its answer
        bool askable; // its host answers the question of outcomes
    };
    std::optional<Unsettled> unsettled_;
    // The last link a read found gone, and when.
    struct LinkGone
    {
        quint64 link;
        std::chrono::steady_clock::time_point at;
    };
    std::optional<LinkGone> linkGone_;
};
