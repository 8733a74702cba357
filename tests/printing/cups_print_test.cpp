#include "printing_fixture.h"

#include "printing/print_service.h"
#include "printing/system_printing.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QProcessEnvironment>

#include <thread>

namespace {

const QString cupsd = u"/usr/sbin/cupsd"_s;
const QString lpadmin = u"/usr/sbin/lpadmin"_s;
const QString cupsPdfPpd = u"/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"_s;
const QString queue = u"korvane-test-pdf"_s;

// A print system of the test's own: a cupsd on a socket in a temporary folder with one
// cups-pdf queue, as a shop's machine has its printers. With Debian's configuration cups-pdf
// writes each job to ~/PDF of the job's owner. The daemon is stopped by its own process id.
class PrivateCups : public ShopFixture
{
protected:
    void SetUp() override
    {
        for (const QString &needed : {cupsd, lpadmin, cupsPdfPpd, u"/usr/lib/cups/backend/cups-pdf"_s})
            if (!QFileInfo::exists(needed))
                GTEST_SKIP() << "the print system is not installed (scripts/setup installs cups and "
                                "printer-driver-cups-pdf): "
                             << needed.toStdString();
        ASSERT_TRUE(dir.isValid());
        // The daemon's own user (lp) reads the spool and configuration.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther
                | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        for (const char *sub : {"spool", "spool/tmp", "cache", "state", "log"}) {
            const QString path = dir.filePath(QString::fromLatin1(sub));
            QDir().mkpath(path);
            QFile::setPermissions(path, QFileDevice::Permissions(0x7777));
        }
        socket = dir.filePath(u"cups.sock"_s);
        write(u"cupsd.conf"_s,
            u"Listen %1\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n"_s.arg(socket));
        write(u"cups-files.conf"_s,
            u"User lp\nGroup lp\nSystemGroup root\nServerRoot %1\nRequestRoot %1/spool\n"
            "TempDir %1/spool/tmp\nCacheDir %1/cache\nStateDir %1/state\nErrorLog %1/log/error_log\n"
            "AccessLog %1/log/access_log\nPageLog %1/log/page_log\nServerBin /usr/lib/cups\n"
            "DataDir /usr/share/cups\n"_s.arg(dir.path()));
        daemon.start(cupsd, {u"-f"_s, u"-c"_s, dir.filePath(u"cupsd.conf"_s), u"-s"_s,
                                dir.filePath(u"cups-files.conf"_s)});
        if (!daemon.waitForStarted(5000) || !waitFor([&] { return QFileInfo::exists(socket); }, 10000))
            GTEST_SKIP() << "a private cupsd did not start here: "
                         << daemon.readAllStandardError().toStdString();
        qputenv("CUPS_SERVER", socket.toUtf8());
        ASSERT_TRUE(admin({u"-p"_s, queue, u"-E"_s, u"-v"_s, u"cups-pdf:/"_s, u"-P"_s, cupsPdfPpd}));
        // cups-pdf takes PostScript. Converted by ghostscript, the embedded faces lose their
        // text mapping; converted by cairo, the text survives as far as Latin-1 reaches.
        ASSERT_TRUE(admin({u"-p"_s, queue, u"-o"_s, u"pdftops-renderer-default=pdftocairo"_s}));
    }

    void TearDown() override
    {
        qunsetenv("CUPS_SERVER");
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            if (!daemon.waitForFinished(10000)) {
                daemon.kill();
                daemon.waitForFinished(5000);
            }
        }
        for (const QString &file : produced)
            QFile::remove(file);
    }

    bool admin(const QStringList &arguments)
    {
        QProcess process;
        process.start(lpadmin, arguments);
        return process.waitForFinished(20000) && process.exitCode() == 0;
    }

    void write(const QString &name, const QString &text)
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    // Runs `step` on a thread of its own: the print system's client reads CUPS_SERVER once per
    // thread, so a fresh thread is sure to talk to this test's daemon.
    template<class Step> void onFreshThread(Step step)
    {
        std::thread thread(step);
        thread.join();
    }

    // The PDFs cups-pdf wrote since `since`.
    QStringList outputsSince(const QDateTime &since)
    {
        QStringList files;
        const QDir out(QDir::homePath() + u"/PDF"_s);
        for (const QFileInfo &info : out.entryInfoList({u"*.pdf"_s}, QDir::Files))
            if (info.lastModified() >= since.addSecs(-1))
                files << info.filePath();
        return files;
    }

    QTemporaryDir dir;
    QString socket;
    QProcess daemon;
    QStringList produced;
};

} // namespace

TEST_F(PrivateCups, ReceiptPrintsToANamedQueueAndARemovedQueueIsRefused)
{
    QStringList printers;
    onFreshThread([&] { printers = QPrinterInfo::availablePrinterNames(); });
    ASSERT_TRUE(printers.contains(queue)) << printers.join(u", "_s).toStdString();

    const qint64 id = sampleOrder();
    setPrinter(PrinterRole::cashier, {.mode = PrintMode::windows, .windowsPrinter = queue});
    SettingsRepository programSettings(StoreContext::internal(db.db(), clock.clock()));
    PrintService service(db.db(), programSettings, clock.clock());
    const QDateTime start = QDateTime::currentDateTime();
    QString refusal = u"not run"_s;
    onFreshThread([&] { refusal = refusalOf([&] { service.printOrder(id); }); });
    EXPECT_EQ(refusal, QString());

    // The job reaches cups-pdf, which writes it as a PDF in the job owner's folder.
    ASSERT_TRUE(waitFor([&] { return !outputsSince(start).isEmpty(); }, 60000))
        << "no PDF from cups-pdf";
    produced = outputsSince(start);
    // cups-pdf writes the file as it goes; it is whole once it ends its last section.
    QByteArray pdf;
    const auto whole = [&] {
        QFile file(produced.first());
        pdf = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return pdf.trimmed().endsWith("%%EOF");
    };
    ASSERT_TRUE(waitFor(whole, 30000));
    waitFor([] { return false; }, 500);
    whole();
    const QString text = pdfTool(u"pdftotext"_s, pdf);
    for (const QString &expected : {u"Quán cà phê"_s, u"#20261213-001"_s, u"Latte"_s, u"100.000"_s})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();

    ASSERT_TRUE(admin({u"-x"_s, queue}));
    onFreshThread([&] { refusal = refusalOf([&] { service.printOrder(id); }); });
    EXPECT_EQ(refusal,
        u"Không tìm thấy máy in của máy này đã chọn. Kiểm tra máy in đã bật và đã cài driver."_s);
}
