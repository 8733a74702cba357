#include "data/db/database_error.h"
#include "data/db/link_lost.h"
#include "domain/app_exception.h"
#include "lan/link_relay.h"
#include "lan/relinkable_transport.h"
#include "lan/remote_executor.h"
#include "remote_link.h"
#include "support/temp_database.h"
#include "support/wait_for.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <future>
#include <list>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// When the link ends.
enum class Cut {
    afterTheHostCommitted, // its answer on the way back
    beforeTheCommitWent, // the transaction open at the host, the commit not yet sent
    beforeTheNextStatement, // as beforeTheCommitWent, and the body then runs one more statement
};

// What the client's transaction then tells.
enum class Told { committed, notStored, notKnown };

struct LostAnswerCase
{
    const char *name;
    bool writtenFormsOnly; // a host of an earlier release
    Cut cut;
    Told told;
};

void PrintTo(const LostAnswerCase &c, std::ostream *out)
{
    *out << c.name;
}

// A client's one database over links that come and go, as a paired tablet's is: each link
// passes through a relay that delays what the host sends, and a link the relay resets is
// followed by a new one to the same host. The client's transaction writes a row whose id it
// reads only once committed; the link ends at `cut`.
class LostCommitAnswer : public testing::TestWithParam<LostAnswerCase>
{
protected:
    LostCommitAnswer()
    {
        if (GetParam().writtenFormsOnly)
            server.speakWrittenFormsOnly();
        host->execute(u"CREATE TABLE IF NOT EXISTS notes (id INTEGER PRIMARY KEY, body TEXT)"_s);
        db = std::make_unique<AppDatabase>(std::make_unique<RemoteExecutor>(transport));
        linkAgain();
        runOnWorker(*db, context, [this] { db->ensureOpen(); });
    }

    // A new link to the host, through a relay of its own, carries the client's requests.
    void linkAgain()
    {
        const auto route = [this](quint16 port) {
            relays.push_back(std::make_unique<LinkRelay>(port));
            relays.back()->setDelayToClient(300ms);
            return relays.back()->port();
        };
        links.push_back(connectTo(server, u"Tablet"_s, SocketPair::open(route)));
        transport->link(links.back()->transport());
    }

    // Ends the link as a dropped Wi-Fi does, what the host sent still held; once the client
    // sees it ended, links again.
    void cutAndLinkAgain()
    {
        relays.back()->holdAnswers();
        relays.back()->resetLinks();
        RemoteClient *lost = links.back().get();
        ASSERT_TRUE(waitFor([lost] { return lost->isClosed(); }));
        transport->unlink();
        linkAgain();
    }

    // Read on the host's worker, where it waits for a client's transaction to end: this
    // thread serves the host meanwhile.
    qint64 notesOnHost()
    {
        std::optional<qint64> count;
        host->run([&db = host.db()] { return countOn(db, u"SELECT COUNT(*) FROM notes"_s); },
            &context, [&](qint64 n) { count = n; }, [&](std::exception_ptr) { count = -1; });
        EXPECT_TRUE(waitFor([&] { return count.has_value(); }, 20000));
        return count.value_or(-1);
    }

    TempDatabase host;
    RemoteServer server {host.db()};
    std::shared_ptr<RelinkableTransport> transport = std::make_shared<RelinkableTransport>();
    std::unique_ptr<AppDatabase> db;
    std::list<std::unique_ptr<LinkRelay>> relays;
    std::list<std::unique_ptr<RemoteClient>> links;
    QObject context;
};

TEST_P(LostCommitAnswer, TheTransactionTellsWhatTheHostStored)
{
    const LostAnswerCase &c = GetParam();
    std::promise<void> written;
    std::promise<void> goOn;
    auto goOnFuture = goOn.get_future().share();
    std::optional<qint64> id;
    std::exception_ptr failure;
    bool done = false;
    db->run(
        [this, &written, goOnFuture, cut = c.cut] {
            std::optional<WriteAnswer> later;
            db->transaction([&] {
                later = db->write(u"INSERT INTO notes (body) VALUES (?)"_s, {u"một"_s},
                    AppDatabase::Answer::newId, {});
                if (cut != Cut::afterTheHostCommitted) {
                    written.set_value();
                    goOnFuture.wait();
                }
                if (cut == Cut::beforeTheNextStatement)
                    db->execute(u"UPDATE notes SET body = body"_s);
            });
            return later->value();
        },
        &context, [&](qint64 stored) { id = stored, done = true; },
        [&](std::exception_ptr e) { failure = e, done = true; });

    if (c.cut == Cut::afterTheHostCommitted) {
        // A read on this thread waits for the client's transaction to end at the host.
        ASSERT_TRUE(waitFor([&] { return notesOnHost() == 1; }, 20000));
        cutAndLinkAgain();
    } else {
        auto writtenFuture = written.get_future();
        ASSERT_TRUE(waitFor([&] {
            return writtenFuture.wait_for(0s) == std::future_status::ready
                && server.activeExecutors().size() == 1;
        }));
        cutAndLinkAgain();
        goOn.set_value();
    }
    ASSERT_TRUE(waitFor([&] { return done; }, 40000));

    const QString failureText = [&] {
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }();
    switch (c.told) {
    case Told::committed: {
        ASSERT_TRUE(id) << failureText.toStdString();
        EXPECT_EQ(notesOnHost(), 1);
        EXPECT_EQ(*id, std::get<qint64>(host->select(u"SELECT id FROM notes"_s).rows.at(0).at(0)));
        break;
    }
    case Told::notStored:
        EXPECT_FALSE(id);
        EXPECT_FALSE(failureIs<LinkLost>(failure)) << "the host told, so it is known";
        EXPECT_EQ(failureText.toStdString(), RemoteExecutor::notStoredText().toStdString());
        EXPECT_EQ(notesOnHost(), 0);
        break;
    case Told::notKnown:
        EXPECT_FALSE(id);
        EXPECT_TRUE(failureIs<LinkLost>(failure));
        EXPECT_EQ(failureText.toStdString(), RemoteExecutor::notKnownText().toStdString());
        break;
    }

    // The database goes on over the new link.
    runOnWorker(
        *db, context, [this] { db->execute(u"INSERT INTO notes (body) VALUES ('sau')"_s); });
    EXPECT_EQ(notesOnHost(), c.told == Told::committed || c.told == Told::notKnown ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, LostCommitAnswer,
    testing::Values(
        LostAnswerCase {"storedThenCut", false, Cut::afterTheHostCommitted, Told::committed},
        LostAnswerCase {"cutBeforeTheCommit", false, Cut::beforeTheCommitWent, Told::notStored},
        LostAnswerCase {
            "cutBeforeAStatementInside", false, Cut::beforeTheNextStatement, Told::notStored},
        LostAnswerCase {
            "earlierReleaseStoredThenCut", true, Cut::afterTheHostCommitted, Told::notKnown}),
    [](const testing::TestParamInfo<LostAnswerCase> &info) {
        return std::string(info.param.name);
    });

} // namespace
