// Delta-update figures. Without arguments: a synthetic application folder of 300 files and
// about 100 MiB (half of it incompressible), of which 5 files change a little in the next
// release; prints the full xz archive's size, the delta's, their ratio, the time to rebuild, and
// the growth of the process's peak memory while rebuilding. With two release archives (OLD NEW):
// the delta between them and its size against NEW. Figures, not a pass/fail test.
//
// With --install OLD NEW MiB_PER_S: the time an install of NEW over an installed OLD takes,
// through the delta and through the full archive, both served on loopback at that rate, with the
// time of each step; and, where a display is set and the release is the demo, on to the first
// frame the new version draws: its program is started from the folder just installed, as the
// relaunch starts it. Beside them, what no delta can beat: `cp -r` of the files the delta writes
// (those that changed) and a `sync` of each. Five rounds, the three interleaved; medians and the
// ratios of the medians. The installed folder is on disk before each round's timing starts.
// With --on-xfs-image last, all of it runs on XFS with reflinks in a loop-mounted image (1 GiB,
// sparse, unmounted at the end; needs root), for a machine whose own file system has none.
//
// Run: build/release/benchmarks/bench_delta [OLD_ARCHIVE NEW_ARCHIVE | --install OLD NEW 12.5 [--on-xfs-image]]
//      (for the first frame: xvfb-run -a -s "-screen 0 1280x900x24" build/release/benchmarks/bench_delta --install …)
#include "ArchiveExtraction.h"
#include "DeltaArchive.h"
#include "DiskSync.h"
#include "Installer.h"
#include "UpdateException.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <sodium.h>
#include <thread>

namespace {

// Where each round's folders are made: the system's temporary folder, or the XFS image.
QString workParent = QDir::tempPath();

QString workTemplate(const QString &name)
{
    return QDir(workParent).filePath(name + QStringLiteral("-XXXXXX"));
}

struct File
{
    QString path;
    QByteArray content;
};

void writeArchive(const QString &path, const QList<File> &files)
{
    archive *writer = archive_write_new();
    archive_write_add_filter_xz(writer);
    archive_write_set_format_pax_restricted(writer);
    archive_write_open_filename(writer, QFile::encodeName(path).constData());
    for (const File &file : files) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, file.path.toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, file.content.size());
        archive_write_header(writer, entry);
        archive_write_data(writer, file.content.constData(), size_t(file.content.size()));
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
}

// Private (anonymous) memory now, in KiB.
long anonymousKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').constFirst().toLong();
    }
    return 0;
}

void report(const QString &older, const QString &newer, const QString &work)
{
    const QString delta = QDir(work).filePath(QStringLiteral("update.delta"));
    QElapsedTimer timer;
    timer.start();
    writeDelta(older, newer, delta);
    const double making = timer.elapsed() / 1000.0;
    const qint64 full = QFileInfo(newer).size();
    const qint64 size = QFileInfo(delta).size();
    std::printf("full archive %.2f MiB, delta %.3f MiB = %.2f%% of it (made in %.1f s)\n", full / 1048576.0,
        size / 1048576.0, 100.0 * double(size) / double(full), making);

    const QString installed = QDir(work).filePath(QStringLiteral("installed"));
    const QString rebuilt = QDir(work).filePath(QStringLiteral("rebuilt"));
    QDir().mkpath(installed);
    QDir().mkpath(rebuilt);
    ExtractionLimits limits;
    limits.maximumEntries = 100000;
    extractArchiveSecurely(older, installed, limits);
    // Private memory sampled while the rebuild runs on another thread.
    const long before = anonymousKiB();
    std::atomic<long> highest = before;
    std::atomic<bool> done = false;
    std::thread sampler([&] {
        while (!done) {
            highest = std::max(highest.load(), anonymousKiB());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    timer.restart();
    rebuildFromDelta(delta, installed, rebuilt, limits);
    const double seconds = timer.elapsed() / 1000.0;
    done = true;
    sampler.join();
    std::printf("rebuilt in %.2f s; private memory grew by at most %.1f MiB while rebuilding\n", seconds,
        (highest - before) / 1024.0);
}

// Serves files on 127.0.0.1 at a limited rate, in 64 KiB slices.
class ThrottledServer : public QTcpServer
{
public:
    QMap<QString, QByteArray> files;
    double bytesPerSecond = 12.5 * 1024 * 1024;

    ThrottledServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray head = socket->readAll();
                    const QByteArray body = files.value(QString::fromLatin1(head.split(' ').value(1)));
                    socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: "
                        + QByteArray::number(body.size()) + "\r\n\r\n");
                    auto *timer = new QTimer(socket);
                    const int slice = 64 * 1024;
                    timer->setInterval(int(1000.0 * slice / bytesPerSecond));
                    connect(
                        timer, &QTimer::timeout, socket, [socket, timer, body, slice, sent = qsizetype(0)]() mutable {
                            socket->write(body.mid(sent, slice));
                            sent += slice;
                            if (sent >= body.size()) {
                                timer->stop();
                                socket->disconnectFromHost();
                            }
                        });
                    timer->start();
                });
            }
        });
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
    }
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

struct TimedInstall
{
    double seconds = 0; // from the start of the install to the new folder in place
    double firstFrame = 0; // and on to the new version's first drawn frame; 0 where not measured
    QMap<Installer::Step, double> stepStarts; // seconds from the start
};

// Seconds from starting the program in `folder` to the first frame it drew (the first frame
// completed after the scene graph's renderer ran); 0 where it cannot be started or shows none.
double secondsToFirstFrame(const QString &folder)
{
    const QString program = QDir(folder).filePath(QStringLiteral("solvane-demo"));
    if (!QFileInfo(program).isExecutable() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return 0;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QSG_RENDER_TIMING"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setReadChannel(QProcess::StandardError); // where Qt's render timing goes
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    bool rendererRan = false;
    double seconds = 0;
    QByteArray pending;
    while (seconds == 0 && timer.elapsed() < 30000 && process.waitForReadyRead(30000)) {
        pending += process.readAllStandardError();
        qsizetype end;
        while (seconds == 0 && (end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.contains("time in renderer"))
                rendererRan = true;
            else if (rendererRan && line.contains("frame rendered"))
                seconds = timer.nsecsElapsed() / 1e9;
        }
    }
    process.kill();
    process.waitForFinished();
    return seconds;
}

TimedInstall timedInstall(
    const QString &older, const QString &newer, const QString &delta, double rate, bool useDelta, bool syncs)
{
    QTemporaryDir work(workTemplate(QStringLiteral("install")));
    const QString root = work.filePath(QStringLiteral("app"));
    QDir().mkpath(root);
    ExtractionLimits limits;
    limits.maximumEntries = 100000;
    extractArchiveSecurely(older, root, limits);
    // Installed long ago, as far as the disk is concerned: none of it is waiting to be written.
    syncFolderTree(root);
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES], secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    const auto sign = [&secretKey](const QByteArray &data) {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(data.constData()),
            static_cast<unsigned long long>(data.size()), secretKey);
        return QByteArray(reinterpret_cast<const char *>(signature), sizeof signature).toBase64();
    };
    ThrottledServer server;
    server.bytesPerSecond = rate * 1024 * 1024;
    server.files.insert(QStringLiteral("/app.tar.xz"), readAll(newer));
    server.files.insert(QStringLiteral("/app.delta"), readAll(delta));
    AppcastItem item;
    item.version = QJsonDocument::fromJson(readAll(QDir(root).filePath(QStringLiteral("solvane-manifest.json"))))
                       .object()
                       .value(QLatin1String("version"))
                       .toString();
    const DeltaPlan plan = readDeltaPlan(delta, limits);
    item.version = plan.toVersion;
    item.enclosureUrl = server.url(QStringLiteral("/app.tar.xz"));
    item.enclosureLength = server.files.value(QStringLiteral("/app.tar.xz")).size();
    item.edSignature = QString::fromLatin1(sign(server.files.value(QStringLiteral("/app.tar.xz"))));
    if (useDelta)
        item.deltas.append({ plan.fromVersion, server.url(QStringLiteral("/app.delta")),
            server.files.value(QStringLiteral("/app.delta")).size(),
            QString::fromLatin1(sign(server.files.value(QStringLiteral("/app.delta")))) });
    QNetworkAccessManager network;
    Installer installer(
        network, root, QByteArray(reinterpret_cast<const char *>(publicKey), sizeof publicKey).toBase64());
    installer.extractionLimits = limits;
    installer.syncsToDisk = syncs;
    QElapsedTimer timer;
    TimedInstall timed;
    QObject::connect(&installer, &Installer::stepReached, &installer,
        [&](Installer::Step step) { timed.stepStarts.insert(step, timer.nsecsElapsed() / 1e9); });
    timer.start();
    QEventLoop loop;
    QString failure;
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await installer.install(item);
        } catch (const UpdateException &error) {
            failure = error.message();
        }
        loop.quit();
    };
    auto task = run();
    loop.exec();
    timed.seconds = timer.nsecsElapsed() / 1e9;
    if (!failure.isEmpty())
        std::printf("install failed: %s\n", qPrintable(failure));
    else if (const double start = secondsToFirstFrame(root); start > 0)
        timed.firstFrame = timed.seconds + start;
    return timed;
}

// The files of NEW that the delta writes (patched or new), unpacked into a folder of their own,
// relative paths beside it; on disk, like an installed folder.
struct ChangedFiles
{
    QString folder;
    QStringList paths;
};

ChangedFiles changedFiles(const QString &newer, const QString &delta, const QString &work)
{
    ExtractionLimits limits;
    limits.maximumEntries = 100000;
    const QString unpacked = QDir(work).filePath(QStringLiteral("new"));
    QDir().mkpath(unpacked);
    extractArchiveSecurely(newer, unpacked, limits);
    ChangedFiles changed { QDir(work).filePath(QStringLiteral("changed")), {} };
    for (const DeltaEntry &entry : readDeltaPlan(delta, limits).entries) {
        if (entry.kind != DeltaEntry::File || entry.source == DeltaEntry::Reuse)
            continue;
        const QString target = QDir(changed.folder).filePath(entry.path);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(QDir(unpacked).filePath(entry.path), target);
        changed.paths.append(entry.path);
    }
    QDir(unpacked).removeRecursively();
    syncFolderTree(changed.folder);
    return changed;
}

// Seconds for `cp -r` of the changed files into a new folder and a `sync` of each file and of
// the folder, as one shell command.
double timedCopyOfChanged(const ChangedFiles &changed)
{
    QTemporaryDir work(workTemplate(QStringLiteral("copy")));
    const QString target = work.filePath(QStringLiteral("changed"));
    QStringList arguments { QStringLiteral("-c"), QStringLiteral(R"(cp -r -- "$1" "$2" && shift 2 && sync -- "$@")"),
        QStringLiteral("sh"), changed.folder, target };
    for (const QString &path : changed.paths)
        arguments.append(QDir(target).filePath(path));
    arguments.append(target);
    QElapsedTimer timer;
    timer.start();
    if (QProcess::execute(QStringLiteral("sh"), arguments) != 0)
        std::printf("cp -r and sync failed\n");
    return timer.nsecsElapsed() / 1e9;
}

// Mounts at `mounted` an XFS image with reflinks made in `folder`; false where it cannot.
bool mountXfsImage(const QString &folder, const QString &mounted)
{
    const auto run = [](const QString &program, const QStringList &arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, arguments);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    };
    const QString image = QDir(folder).filePath(QStringLiteral("xfs.img"));
    return QDir().mkpath(mounted) && run(QStringLiteral("truncate"), { QStringLiteral("--size=1G"), image })
        && run(QStringLiteral("mkfs.xfs"),
            { QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("reflink=1"), image })
        && run(QStringLiteral("mount"), { QStringLiteral("-o"), QStringLiteral("loop"), image, mounted });
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// Each step's median duration (to the next step's start, the last to the end).
QString stepBreakdown(const QList<TimedInstall> &rounds)
{
    const QMetaEnum steps = QMetaEnum::fromType<Installer::Step>();
    QStringList parts;
    for (int index = 0; index < steps.keyCount(); ++index) {
        const auto step = Installer::Step(steps.value(index));
        QList<double> durations;
        for (const TimedInstall &round : rounds) {
            if (!round.stepStarts.contains(step))
                continue;
            const auto next = round.stepStarts.upperBound(step);
            durations.append(
                (next == round.stepStarts.end() ? round.seconds : next.value()) - round.stepStarts.value(step));
        }
        if (!durations.isEmpty())
            parts.append(
                QStringLiteral("%1 %2 s").arg(QString::fromLatin1(steps.key(index))).arg(median(durations), 0, 'f', 2));
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    if ((argc == 5 || (argc == 6 && QByteArray(argv[5]) == "--on-xfs-image")) && QByteArray(argv[1]) == "--install") {
        if (sodium_init() < 0)
            return 1;
        const QString image = work.filePath(QStringLiteral("xfs"));
        const bool onImage = argc == 6;
        if (onImage && !mountXfsImage(work.path(), image)) {
            std::printf("no XFS image could be mounted (it needs root, and mkfs.xfs from xfsprogs)\n");
            return 1;
        }
        const auto unmount = qScopeGuard([&] {
            if (onImage)
                QProcess::execute(QStringLiteral("umount"), { image });
        });
        if (onImage)
            workParent = image;
        const QString older = QString::fromLocal8Bit(argv[2]);
        const QString newer = QString::fromLocal8Bit(argv[3]);
        const double rate = QByteArray(argv[4]).toDouble();
        const QString delta = work.filePath(QStringLiteral("update.delta"));
        writeDelta(older, newer, delta);
        QTemporaryDir changedWork(workTemplate(QStringLiteral("changed")));
        const ChangedFiles changed = changedFiles(newer, delta, changedWork.path());
        std::printf("on %s; the delta writes %lld of the files\n",
            onImage ? "XFS with reflinks, in a loop-mounted image" : qPrintable(QDir::tempPath()),
            static_cast<long long>(changed.paths.size()));
        // With the writes made durable before and after the swap, as installs run, and without, for
        // what that costs.
        for (const bool syncs : { true, false }) {
            QList<TimedInstall> full, viaDelta;
            QList<double> copies;
            for (int round = 0; round < 5; ++round) {
                full.append(timedInstall(older, newer, delta, rate, false, syncs));
                viaDelta.append(timedInstall(older, newer, delta, rate, true, syncs));
                if (syncs)
                    copies.append(timedCopyOfChanged(changed));
                std::printf("%s, round %d: full archive %.3f s (first frame %.2f s), delta %.3f s (first frame %.2f "
                            "s)",
                    syncs ? "synced" : "unsynced", round + 1, full.last().seconds, full.last().firstFrame,
                    viaDelta.last().seconds, viaDelta.last().firstFrame);
                if (syncs)
                    std::printf(", cp -r and sync of the changed files %.3f s", copies.last());
                std::printf("\n");
            }
            const auto medianOf = [](const QList<TimedInstall> &rounds, double TimedInstall::*figure) {
                QList<double> values;
                for (const TimedInstall &round : rounds)
                    values.append(round.*figure);
                return median(values);
            };
            const double fullInPlace = medianOf(full, &TimedInstall::seconds);
            const double deltaInPlace = medianOf(viaDelta, &TimedInstall::seconds);
            std::printf("%s install at %.1f MiB/s, to the new folder in place: full archive %.2f s, delta %.2f s: "
                        "%.1f times faster\n",
                syncs ? "synced" : "unsynced", rate, fullInPlace, deltaInPlace, fullInPlace / deltaInPlace);
            if (syncs)
                std::printf("delta %.3f s against cp -r and sync of the changed files %.3f s: %.2f times as long\n",
                    deltaInPlace, median(copies), deltaInPlace / median(copies));
            const double fullFrame = medianOf(full, &TimedInstall::firstFrame);
            const double deltaFrame = medianOf(viaDelta, &TimedInstall::firstFrame);
            if (fullFrame > 0 && deltaFrame > 0)
                std::printf("to the new version's first frame: full archive %.2f s, delta %.2f s: %.1f times faster\n",
                    fullFrame, deltaFrame, fullFrame / deltaFrame);
            std::printf("steps, full archive: %s\nsteps, delta: %s\n", qPrintable(stepBreakdown(full)),
                qPrintable(stepBreakdown(viaDelta)));
        }
        return 0;
    }
    if (argc == 3) {
        report(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), work.path());
        return 0;
    }
    QRandomGenerator random(2026);
    QList<File> files;
    for (int i = 0; i < 300; ++i) {
        // Half the bytes incompressible (like code), half text-like.
        QByteArray content(i % 2 ? 500 * 1024 : 180 * 1024, Qt::Uninitialized);
        if (i % 2)
            random.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
        else
            for (qsizetype at = 0; at < content.size(); ++at)
                content[at] = "the quick brown fox jumps over the lazy dog\n"[random.bounded(44)];
        files.append({ QStringLiteral("lib/file%1.bin").arg(i), content });
    }
    files.append({ QStringLiteral("solvane-manifest.json"), R"({"name":"synthetic","version":"1.0.0"})" });
    const QString older = work.filePath(QStringLiteral("old.tar.xz"));
    writeArchive(older, files);
    for (int i : { 3, 50, 101, 200, 299 }) // five files change a little
        files[i].content.replace(files[i].content.size() / 2, 16, "changed in 1.0.1");
    files.last().content.replace("1.0.0", "1.0.1");
    const QString newer = work.filePath(QStringLiteral("new.tar.xz"));
    writeArchive(newer, files);
    std::printf("synthetic folder: 300 files, %.0f MiB, 5 changed a little\n",
        std::accumulate(files.cbegin(), files.cend(), 0.0, [](double sum, const File &f) {
            return sum + f.content.size();
        }) / 1048576.0);
    files.clear();
    files.squeeze();
    report(older, newer, work.path());
    return 0;
}
