// Download-and-verify figures: a 200 MiB archive fetched from a local HTTP server on loopback and
// checked against its Ed25519 signature, as the installer does, against `curl -o` of the same
// file from the same server. Prints throughput, the ratio ours/curl, and the growth of private
// (anonymous) memory while ours runs. Figures, not a pass/fail test.
//
// Run: build/release/benchmarks/bench_download_verify [MiB] [runs]
#include "FeedClient.h"
#include "SignatureCheck.h"
#include "UpdateError.h"

#include <algorithm>
#include <cstdio>
#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <sodium.h>

namespace {

qint64 anonymousKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').constFirst().toLongLong();
    }
    return 0;
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 mebibytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;
    const int runs = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
    if (sodium_init() < 0)
        return 1;

    QTemporaryDir folder;
    const QString archivePath = folder.filePath(QStringLiteral("www/update.tar.gz"));
    QDir().mkpath(folder.filePath(QStringLiteral("www")));
    {
        QFile archive(archivePath);
        archive.open(QIODevice::WriteOnly);
        QByteArray block(1024 * 1024, '\0');
        for (qint64 i = 0; i < mebibytes; ++i) {
            randombytes_buf(block.data(), size_t(block.size()));
            archive.write(block);
        }
    }
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES], secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    QFile archive(archivePath);
    archive.open(QIODevice::ReadOnly);
    const qint64 length = archive.size();
    unsigned char signature[crypto_sign_BYTES];
    const uchar *mapped = archive.map(0, length);
    crypto_sign_detached(signature, nullptr, mapped, static_cast<unsigned long long>(length), secretKey);
    archive.unmap(const_cast<uchar *>(mapped));
    const QByteArray signatureBase64 = QByteArray(reinterpret_cast<char *>(signature), sizeof signature).toBase64();
    const QByteArray publicKeyBase64 = QByteArray(reinterpret_cast<char *>(publicKey), sizeof publicKey).toBase64();

    const quint16 port = freePort();
    QProcess server;
    server.start(QStringLiteral("python3"),
        { QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(port), QStringLiteral("--bind"),
            QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), folder.filePath(QStringLiteral("www")) });
    server.waitForStarted();
    QThread::msleep(700);
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/update.tar.gz").arg(port));

    QNetworkAccessManager network;
    QList<double> ours, curls, downloadSeconds;
    qint64 peakGrowthKiB = 0;
    for (int run = 0; run < runs; ++run) {
        // Ours: stream to disk, then verify the signature over a mapping of the file.
        const QString target = folder.filePath(QStringLiteral("ours.tar.gz"));
        QFile::remove(target);
        const qint64 baseline = anonymousKiB();
        qint64 peak = baseline;
        QElapsedTimer timer;
        timer.start();
        bool done = false;
        QTimer sampler; // samples memory while the transfer runs, without slowing it
        QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, anonymousKiB()); });
        sampler.start(20);
        auto download = [&]() -> QCoro::Task<> {
            QFile file(target);
            file.open(QIODevice::WriteOnly);
            try {
                co_await downloadToFile(network, url, file, length);
                file.close();
                downloadSeconds.append(timer.nsecsElapsed() / 1e9);
                verifyFileSignature(target, publicKeyBase64, signatureBase64);
            } catch (const UpdateError &error) {
                std::fprintf(stderr, "failed: %s\n", qPrintable(error.message()));
            }
            done = true;
        };
        auto task = download();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        peak = std::max(peak, anonymousKiB());
        ours.append(double(length) / (1024 * 1024) / (timer.nsecsElapsed() / 1e9));
        peakGrowthKiB = std::max(peakGrowthKiB, peak - baseline);

        // curl -o from the same server.
        timer.restart();
        QProcess curl;
        curl.start(QStringLiteral("curl"),
            { QStringLiteral("-s"), QStringLiteral("-o"), folder.filePath(QStringLiteral("curl.tar.gz")),
                url.toString() });
        curl.waitForFinished(-1);
        curls.append(double(length) / (1024 * 1024) / (timer.nsecsElapsed() / 1e9));
    }
    server.kill();
    server.waitForFinished();

    std::printf("download+verify %lld MiB: %.0f MiB/s (median of %d)\n", mebibytes, median(ours), runs);
    std::printf("curl -o         %lld MiB: %.0f MiB/s (median of %d)\n", mebibytes, median(curls), runs);
    std::printf("  of which the download alone: %.0f MiB/s\n", double(mebibytes) / median(downloadSeconds));
    std::printf("ratio ours/curl: %.2f\n", median(ours) / median(curls));
    std::printf(
        "peak growth of private memory while downloading and verifying: %.1f MiB\n", double(peakGrowthKiB) / 1024);
    return 0;
}
