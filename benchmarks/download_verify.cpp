// Download-and-verify figures: a 200 MiB archive fetched over https from nginx on loopback, as
// fast as loopback goes and limited to 12.5 MiB/s (a 100 Mbit/s link), and checked against its
// Ed25519 signature as the installer does (streamed to disk, then verified over a mapping), beside
// `curl -o` of the same file from the same server. The check is the installer's (OpenSSL's, after
// libsodium's refusals), and libsodium's alone over the same file is timed beside it. Prints medians, the ratio
// ours/curl, and the growth of private (anonymous) memory while ours runs. Figures, not a pass/fail test.
//
// Run: build/release/benchmarks/bench_download_verify [MiB] [runs]
#include "FeedClient.h"
#include "SignatureCheck.h"
#include "TlsWebServer.h"
#include "UpdateError.h"

#include <algorithm>
#include <cstdio>
#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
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

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

// Seconds to check an Ed25519 signature over a file through libsodium alone, the figure to compare.
double libsodiumVerifySeconds(const QString &path, const unsigned char *publicKey, const unsigned char *signature)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const uchar *contents = file.map(0, file.size());
    QElapsedTimer timer;
    timer.start();
    if (!ed25519SignatureHolds(signature, contents, size_t(file.size()), publicKey, Ed25519Check::Libsodium))
        std::fprintf(stderr, "libsodium did not accept the signature\n");
    return timer.nsecsElapsed() / 1e9;
}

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

    TestAuthority authority;
    authority.trustInThisProcess();
    QNetworkAccessManager network;
    for (const double limit : { 0.0, 12.5 }) {
        TlsWebServer::Options options { folder.filePath(QStringLiteral("www")), &authority };
        if (limit > 0)
            options.serverConfig = "limit_rate " + QByteArray::number(qint64(limit * 1024)) + "k;";
        TlsWebServer server(options);
        const QUrl url = server.url(QStringLiteral("/update.tar.gz"));
        QList<double> ours, curls, downloadSeconds, checkSeconds, libsodiumSeconds;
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
                    verifyFileSignature(target, { publicKeyBase64 }, signatureBase64);
                    checkSeconds.append(timer.nsecsElapsed() / 1e9 - downloadSeconds.last());
                } catch (const UpdateError &error) {
                    std::fprintf(stderr, "failed: %s\n", qPrintable(error.message()));
                }
                done = true;
            };
            auto task = download();
            while (!done)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            peak = std::max(peak, anonymousKiB());
            ours.append(timer.nsecsElapsed() / 1e9);
            peakGrowthKiB = std::max(peakGrowthKiB, peak - baseline);
            libsodiumSeconds.append(libsodiumVerifySeconds(target, publicKey, signature));

            // curl -o from the same server.
            timer.restart();
            QProcess curl;
            curl.start(QStringLiteral("curl"),
                { QStringLiteral("-s"), QStringLiteral("--cacert"), authority.certificatePath(), QStringLiteral("-o"),
                    folder.filePath(QStringLiteral("curl.tar.gz")), url.toString() });
            curl.waitForFinished(-1);
            curls.append(timer.nsecsElapsed() / 1e9);
        }
        const auto rate = [mebibytes](double seconds) { return double(mebibytes) / seconds; };
        const double download = median(downloadSeconds);
        std::printf("%s, %lld MiB over https, median of %d:\n",
            limit > 0 ? qPrintable(QStringLiteral("limited to %1 MiB/s").arg(limit)) : "loopback unlimited", mebibytes,
            runs);
        std::printf(
            "  download+verify (the installer's: OpenSSL) %.2f s, %.0f MiB/s\n", median(ours), rate(median(ours)));
        std::printf("  download+verify with libsodium's check     %.2f s, %.0f MiB/s (the same download)\n",
            download + median(libsodiumSeconds), rate(download + median(libsodiumSeconds)));
        std::printf(
            "  curl -o                                    %.2f s, %.0f MiB/s\n", median(curls), rate(median(curls)));
        std::printf("  of which the download alone %.2f s; the check: OpenSSL %.0f ms, libsodium %.0f ms\n", download,
            median(checkSeconds) * 1000, median(libsodiumSeconds) * 1000);
        std::printf("  ratio ours/curl (time): %.2f (%.2f with libsodium's check)\n", median(ours) / median(curls),
            (download + median(libsodiumSeconds)) / median(curls));
        std::printf("  peak growth of private memory while downloading and verifying: %.1f MiB\n",
            double(peakGrowthKiB) / 1024);
    }
    return 0;
}
