// A file of 1 GiB picked on the restore screen: the peak memory of the program and the longest
// stall of its event loop, against the same screen left alone (the floor) and against a plain
// copy of the file by the system.
//
// Workload: a 1 GiB file that is no backup (the bytes do not matter to what is measured: the
// screen measures it, copies it into the data folder's work area and checks it, which refuses
// it). Each run is a child process of its own, so that its peak resident memory is its own:
//   pick   the backup screen shown, the file picked, until the screen takes input again;
//   floor  the backup screen shown, nothing picked, for as long;
//   copy   `cp` of the same file into the same folder (the time floor).
// Reports peak RSS of pick and floor and their difference (goal: a few MB, whatever the file's
// size), the longest event-loop stall while picking (goal: no more than a frame or two), and
// the pick's time over the plain copy's.

#include "services/app_services.h"
#include "app/stack_router.h"
#include "features/backup/backup_page.h"
#include "screen_bench_support.h"
#include "ui/file_dialogs.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr qint64 kFileBytes = qint64(1) << 30;

bool spinUntil(const std::function<bool()> &done)
{
    return spinUntilSleeping(done, 300'000);
}

struct Run
{
    double seconds = 0;
    long peakKb = 0;
};

// Runs this program again with `args` (or `command` through the shell) and waits.
Run child(const QStringList &args)
{
    const auto begin = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<QByteArray> storage {QFile::encodeName(QCoreApplication::applicationFilePath())};
        for (const QString &a : args)
            storage.push_back(QFile::encodeName(a));
        std::vector<char *> argv;
        for (auto &s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        if (args.first() == QStringLiteral("copy"))
            execlp("cp", "cp", storage[2].constData(), storage[3].constData(), nullptr);
        else
            execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "child %s failed\n", qPrintable(args.join(QLatin1Char(' '))));
        std::exit(1);
    }
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(),
        usage.ru_maxrss};
}

// The backup screen on a fresh data folder; picks `file` on it when `pick`, else stays for
// `idleMs`. Writes the seconds from the pick until the screen takes input again and the longest
// stall of the event loop to `report`.
int screenChild(const QString &file, bool pick, int idleMs, const QString &report)
{
    QTemporaryDir dir;
    std::unique_ptr<AppServices> services = openedServices(dir.path(), spinUntil);
    if (!services)
        return 1;
    StackRouter router([&] { return services->redirectState(); });
    BackupPage page(*services, router);
    page.resize(1024, 600);
    page.show();
    FileDialogs dialogs = FileDialogs::system();
    dialogs.pickFile = [file](QWidget *, const QStringList &, const QString &) {
        return std::optional<QString>(file);
    };
    setFileDialogs(dialogs);
    QPushButton *button = nullptr;
    for (QPushButton *b : page.findChildren<QPushButton *>()) {
        if (b->text() == QStringLiteral("Chọn tệp để khôi phục"))
            button = b;
    }
    if (!button)
        return 1;
    spinUntil([] { return true; });

    // A timer of 5 ms: the longest gap between its ticks is the longest the window froze.
    QElapsedTimer sinceTick;
    qint64 longestStall = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, sinceTick.restart());
    });
    tick.start(5);
    sinceTick.start();
    QElapsedTimer took;
    took.start();
    if (pick) {
        page.restore();
        if (button->isEnabled() || !spinUntil([&] { return button->isEnabled(); })) {
            std::fprintf(stderr, "the restore did not start or end\n");
            return 1;
        }
    } else {
        spinUntil([&] { return took.elapsed() > idleMs; });
    }
    QFile out(report);
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(QByteArray::number(took.elapsed() / 1000.0) + ' ' + QByteArray::number(longestStall));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyTheme(app);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == QStringLiteral("screen"))
        return screenChild(args.at(2), args.at(3) == QStringLiteral("pick"), 2000, args.at(4));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("chosen.korvane"));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        QByteArray piece(1 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < piece.size(); ++i)
            piece[i] = char((i * 131) ^ (i >> 7));
        for (qint64 written = 0; written < kFileBytes; written += piece.size())
            out.write(piece);
    }
    std::printf("workload: a file of %.0f MiB picked on the restore screen\n", kFileBytes / 1048576.0);
    std::fflush(stdout);
    const QString report = dir.filePath(QStringLiteral("report"));
    const auto inScreen = [&report] {
        QFile in(report);
        in.open(QIODevice::ReadOnly);
        const QList<QByteArray> parts = in.readAll().split(' ');
        return std::make_pair(parts.value(0).toDouble(), parts.value(1).toLongLong());
    };
    const Run copy = child({QStringLiteral("copy"), file, dir.filePath(QStringLiteral("copied"))});
    QFile::remove(dir.filePath(QStringLiteral("copied")));
    const Run picked = child({QStringLiteral("screen"), file, QStringLiteral("pick"), report});
    const auto [pickSeconds, pickStall] = inScreen();
    const Run floor = child({QStringLiteral("screen"), file, QStringLiteral("floor"), report});
    const auto [floorSeconds, floorStall] = inScreen();
    std::printf("pick:  peak RSS %.0f MB; %.2f s from the pick to the screen taking input again; "
                "longest event-loop stall %lld ms\n",
        picked.peakKb / 1024.0, pickSeconds, pickStall);
    std::printf("floor: peak RSS %.0f MB; the screen alone for %.2f s; longest stall %lld ms\n",
        floor.peakKb / 1024.0, floorSeconds, floorStall);
    std::printf("peak RSS over the floor: %.0f MB for a %.0f MiB file (ratio %.2f)\n",
        (picked.peakKb - floor.peakKb) / 1024.0, kFileBytes / 1048576.0,
        double(picked.peakKb) / double(floor.peakKb));
    std::printf("plain copy (cp): %.2f s; pick over copy: ratio %.2f\n", copy.seconds,
        pickSeconds / copy.seconds);
    return 0;
}
