/*
 * Runs the network transport against listeners on the local machine and checks both what arrives
 * and the exact message a failure gives. The failures follow the course of a job: a connection
 * refused, a port out of range, a connection never made, then a printer that connects but does not
 * read. Short time limits passed to the transport keep the waiting cases quick. The Bluetooth
 * transport has no device here and must refuse with its own message.
 */
#include "printing_fixture.h"

#include "loopback_printer.h"
#include "printing/printer_transport.h"
#include "support/wait_for.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>

using namespace std::chrono_literals;

namespace {

// A port on which nothing listens: taken from the system, then released.
int closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    // Read before close(), because serverPort() gives 0 once the server no longer listens.
    const int port = server.serverPort();
    server.close();
    return port;
}

} // namespace

TEST(TcpTransport, PrinterGetsTheExactBytesOnOneConnection)
{
    LoopbackPrinter printer;
    // The pattern repeats only every 251 bytes, a prime length, so a lost or swapped block of a
    // usual buffer size such as 4096 shifts it and the comparison fails.
    QByteArray job(200000, '\0');
    for (qsizetype i = 0; i < job.size(); ++i)
        job[i] = char(i * 7 % 251);
    TcpPrinterTransport(u"127.0.0.1"_s, printer.port()).send(job);
    // The printer's side may see the last bytes and the close after send() has returned, so both
    // are waited for before anything is compared.
    EXPECT_TRUE(waitFor([&] { return printer.received().size() == job.size() && printer.closed() == 1; }));
    EXPECT_EQ(printer.received(), job);
    EXPECT_EQ(printer.connections(), 1);
}

TEST(TcpTransport, ConnectionFailuresNameThePrinter)
{
    const int port = closedPort();
    const QString refused = refusalOf([&] { TcpPrinterTransport(u"127.0.0.1"_s, port).send("x"); });
    // Only the start and the end are compared, since the reason in the brackets is the system's
    // own wording.
    EXPECT_TRUE(refused.startsWith(u"Không kết nối được máy in 127.0.0.1:%1. Kiểm tra máy in đã bật, cùng mạng và đúng địa chỉ IP. ("_s.arg(port)))
        << refused.toStdString();
    EXPECT_TRUE(refused.endsWith(u")"_s));
    EXPECT_GT(refused.size(), 100); // the system's reason stands in the brackets

    // A port beyond 65535 is never wrapped round to another one.
    LoopbackPrinter printer;
    // Cut to 16 bits this number is the printer's own port again: 40000 + 65536 = 105536 would
    // become 40000. A wrapped port would thus reach a live listener, and the count of 0
    // connections below shows that it did not.
    const int wrapped = printer.port() + 65536;
    EXPECT_EQ(refusalOf([&] { TcpPrinterTransport(u"127.0.0.1"_s, wrapped).send("x"); }),
        u"Không kết nối được máy in 127.0.0.1:%1. Kiểm tra máy in đã bật, cùng mạng và đúng địa chỉ IP. (Invalid port)"_s.arg(wrapped));
    EXPECT_EQ(refusalOf([&] { TcpPrinterTransport(u"127.0.0.1"_s, 0).send("x"); }),
        u"Không kết nối được máy in 127.0.0.1:0. Kiểm tra máy in đã bật, cùng mạng và đúng địa chỉ IP. (Invalid port)"_s);
    EXPECT_EQ(printer.connections(), 0);
}

TEST(TcpTransport, ConnectTimeOutSaysSo)
{
    // A listener whose queue of unaccepted connections is full: the system drops further
    // connection requests, so the next connection is never made.
    QTcpServer server;
    server.setListenBacklogSize(0);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // Connections then stay in the system's queue, as Qt no longer takes them out.
    server.pauseAccepting();
    // The sockets must outlive the attempt below, because destroying them would drop the
    // connections that fill the queue.
    std::vector<std::unique_ptr<QTcpSocket>> queued;
    for (int i = 0; i < 4; ++i) {
        queued.push_back(std::make_unique<QTcpSocket>());
        queued.back()->connectToHost(QHostAddress::LocalHost, server.serverPort());
    }
    // The condition never holds, so this is a plain wait that gives the asynchronous connects time
    // to reach the queue.
    waitFor([] { return false; }, 300);

    QElapsedTimer timer;
    timer.start();
    const QString message = refusalOf(
        [&] { TcpPrinterTransport(u"127.0.0.1"_s, server.serverPort(), 500ms).send("x"); });
    EXPECT_EQ(message,
        u"Không kết nối được máy in 127.0.0.1:%1. Kiểm tra máy in đã bật, cùng mạng và đúng địa chỉ IP. (Connection timed out)"_s
            .arg(server.serverPort()));
    // Shows that the 500 ms limit was really waited out and the attempt not refused at once; the
    // 50 ms below it allow for coarse timers.
    EXPECT_GE(timer.elapsed(), 450);
}

TEST(TcpTransport, APrinterThatNeverReadsTimesOut)
{
    LoopbackPrinter printer(LoopbackPrinter::Mode::neverReads);
    // 64 MiB is far more than the socket buffers usually hold, so sending stalls partway through
    // the job.
    const QByteArray job(64 * 1024 * 1024, 'x');
    QElapsedTimer timer;
    timer.start();
    const QString message = refusalOf(
        [&] { TcpPrinterTransport(u"127.0.0.1"_s, printer.port(), 2s, 300ms, 300ms).send(job); });
    EXPECT_EQ(message, u"Máy in 127.0.0.1:%1 không phản hồi (quá thời gian chờ)."_s.arg(printer.port()));
    // A single connection shows that send() did not start the job again after the time-out.
    EXPECT_EQ(printer.connections(), 1);
}

// A printer that accepts the connection and reads nothing (jammed, out of paper, a stalled
// spooler): a job the system takes into its send queue whole has still not printed.
TEST(TcpTransport, BytesThePrinterNeverTookAreNotSent)
{
    LoopbackPrinter printer(LoopbackPrinter::Mode::neverReads);
    // Both sizes are small enough to fit a usual send queue, so the message must be the same as
    // for the job that stalls halfway.
    for (const qsizetype size : {qsizetype(8 * 1024), qsizetype(12 * 1024)}) {
        const QString message = refusalOf([&] {
            TcpPrinterTransport(u"127.0.0.1"_s, printer.port(), 2s, 300ms, 300ms).send(QByteArray(size, 'x'));
        });
        EXPECT_EQ(message, u"Máy in 127.0.0.1:%1 không phản hồi (quá thời gian chờ)."_s.arg(printer.port()))
            << size << " bytes";
    }
}

TEST(BluetoothTransport, AlwaysRefusedHere)
{
    QString askedFor;
    // The callback returns normally, yet the job must still be refused; it only records the
    // address, to show that it was called with the one given.
    BluetoothPrinterTransport transport(u"AA:BB:CC:DD:EE:FF"_s,
        [&](const QString &address, const QByteArray &) { askedFor = address; });
    EXPECT_EQ(refusalOf([&] { transport.send("job"); }), u"Thiết bị này không hỗ trợ in qua Bluetooth."_s);
    EXPECT_EQ(askedFor, u"AA:BB:CC:DD:EE:FF"_s);
    // The callback may be left out, and the refusal stays the same.
    EXPECT_EQ(refusalOf([] { BluetoothPrinterTransport(u"x"_s).send("job"); }),
        u"Thiết bị này không hỗ trợ in qua Bluetooth."_s);
}
