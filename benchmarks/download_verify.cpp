// Download-and-verify figures: a 200 MiB archive fetched over https from nginx on loopback, as
// fast as loopback goes and limited to 12.5 MiB/s (a 100 Mbit/s link), and checked against its
// Ed25519 signature as the installer does (streamed to disk, the signature hashed as the bytes are
// stored, its equation after the last byte), beside `curl -o` of the same file from the same server
// and beside the way before it: the download, then the check over a mapping of the whole file
// (OpenSSL's, after libsodium's refusals; libsodium's alone over the same file is timed too).
// Prints medians, the ratios to curl, and the growth of private (anonymous) memory while each
// runs. The three run interleaved, round by round. Figures, not a pass/fail test.
//
// Run: build/release/benchmarks/bench_download_verify [MiB] [runs]
#include "FeedClient.h"
#include "SignatureCheck.h"
#include "StreamingSignatureCheck.h"
#include "TlsWebServer.h"
#include "UpdateException.h"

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
        QList<double> ours, curls, thenChecked, downloadSeconds, checkSeconds, libsodiumSeconds, tailSeconds;
        qint64 oursGrowthKiB = 0, thenCheckedGrowthKiB = 0;
        const QString target = folder.filePath(QStringLiteral("ours.tar.gz"));
        // One download into `target`; with `streamed`, the signature hashed as it is stored. Returns
        // the peak growth of private memory while it ran.
        const auto download = [&](bool streamed, QElapsedTimer &timer) {
            QFile::remove(target);
            const qint64 baseline = anonymousKiB();
            qint64 peak = baseline;
            bool done = false;
            QTimer sampler; // samples memory while the transfer runs, without slowing it
            QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, anonymousKiB()); });
            sampler.start(20);
            timer.start();
            auto run = [&]() -> QCoro::Task<> {
                QFile file(target);
                file.open(QIODevice::WriteOnly);
                try {
                    if (streamed) {
                        StreamingSignatureCheck check({ publicKeyBase64 }, signatureBase64);
                        const std::function<void(qint64, const QByteArray &)> stored
                            = [&check](qint64 at, const QByteArray &bytes) {
                                  if (at == 0 && check.size() > 0)
                                      check.restart();
                                  check.addData(bytes);
                              };
                        co_await downloadToFile(network, url, file, length, {}, {}, downloadFetchLimits(), stored);
                        file.close();
                        const double downloaded = timer.nsecsElapsed() / 1e9;
                        check.signer();
                        tailSeconds.append(timer.nsecsElapsed() / 1e9 - downloaded);
                    } else {
                        co_await downloadToFile(network, url, file, length);
                        file.close();
                        downloadSeconds.append(timer.nsecsElapsed() / 1e9);
                        verifyFileSignature(target, { publicKeyBase64 }, signatureBase64);
                        checkSeconds.append(timer.nsecsElapsed() / 1e9 - downloadSeconds.last());
                    }
                } catch (const UpdateException &error) {
                    std::fprintf(stderr, "failed: %s\n", qPrintable(error.message()));
                }
                done = true;
            };
            auto task = run();
            while (!done)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            return std::max(peak, anonymousKiB()) - baseline;
        };
        for (int round = 0; round < runs; ++round) {
            // Ours, the signature checked as the download is stored, and the way before it (the
            // download, then the check over the whole file) take turns to go first, so that
            // neither always finds the memory and caches the other left behind.
            for (const bool streamed : { round % 2 == 0, round % 2 != 0 }) {
                QElapsedTimer timer;
                const qint64 growth = download(streamed, timer);
                (streamed ? ours : thenChecked).append(timer.nsecsElapsed() / 1e9);
                qint64 &peak = streamed ? oursGrowthKiB : thenCheckedGrowthKiB;
                peak = std::max(peak, growth);
            }
            libsodiumSeconds.append(libsodiumVerifySeconds(target, publicKey, signature));

            // curl -o from the same server.
            QElapsedTimer timer;
            timer.start();
            QProcess curl;
            curl.start(QStringLiteral("curl"),
                { QStringLiteral("-s"), QStringLiteral("--cacert"), authority.certificatePath(), QStringLiteral("-o"),
                    folder.filePath(QStringLiteral("curl.tar.gz")), url.toString() });
            curl.waitForFinished(-1);
            curls.append(timer.nsecsElapsed() / 1e9);
        }
        const auto rate = [mebibytes](double seconds) { return double(mebibytes) / seconds; };
        const double curl = median(curls);
        std::printf("%s, %lld MiB over https, median of %d:\n",
            limit > 0 ? qPrintable(QStringLiteral("limited to %1 MiB/s").arg(limit)) : "loopback unlimited", mebibytes,
            runs);
        std::printf("  download+verify, checked as it arrives (the installer's)  %.3f s, %.0f MiB/s, %.3fx curl\n",
            median(ours), rate(median(ours)), median(ours) / curl);
        std::printf("    of which after the last byte: %.1f ms\n", median(tailSeconds) * 1000);
        std::printf("  download, then the check of the whole file (OpenSSL)       %.3f s, %.0f MiB/s, %.3fx curl\n",
            median(thenChecked), rate(median(thenChecked)), median(thenChecked) / curl);
        std::printf(
            "    of which the download alone %.3f s (%.3fx curl); the check: OpenSSL %.0f ms, libsodium %.0f ms\n",
            median(downloadSeconds), median(downloadSeconds) / curl, median(checkSeconds) * 1000,
            median(libsodiumSeconds) * 1000);
        std::printf(
            "  curl -o                                                    %.3f s, %.0f MiB/s\n", curl, rate(curl));
        std::printf("  peak growth of private memory: %.1f MiB checked as it arrives, %.1f MiB checked after\n",
            double(oursGrowthKiB) / 1024, double(thenCheckedGrowthKiB) / 1024);
        std::fflush(stdout);
    }
    return 0;
}
