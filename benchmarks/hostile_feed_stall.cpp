// The UI thread's longest stall while the facility reads a hostile 4 MiB feed and shows its
// dialog: a 1 ms timer on the UI thread records the longest gap between its ticks, from the
// check's start until the dialog has shown the outcome for half a second. Served from loopback,
// rendered on the offscreen platform. Figures, not a pass/fail test; one frame is 16 ms.
//
// Run: build/release/benchmarks/bench_hostile_feed_stall
#include "Clock.h"
#include "UpdateEngine.h"

#include <cstdio>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Solvane_Updates_DialogsPlugin)
Q_IMPORT_QML_PLUGIN(Solvane_MaterialPlugin)

namespace {

QByteArray appcast(const QByteArray &item)
{
    return R"(<?xml version="1.0"?><rss version="2.0" xmlns:upd="urn:solvane:update"><channel>)" + item
        + "</channel></rss>";
}

QByteArray itemWith(const QByteArray &title, const QByteArray &notes)
{
    return "<item><title>" + title + "</title><upd:version>2.0</upd:version><description><![CDATA[" + notes
        + "]]></description><enclosure url=\"https://updates.example.org/app.tar.gz\" length=\"10\"/></item>";
}

// Serves one body to every request on 127.0.0.1.
class OneFileServer : public QTcpServer
{
public:
    QByteArray body;

    OneFileServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nConnection: close\r\n"
                                  "Content-Length: "
                        + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
};

// The longest gap between ticks of a 1 ms timer while `feed` is checked and its outcome shown.
double longestStallMs(UpdateEngine &facility, OneFileServer &server, const QByteArray &feed)
{
    server.body = feed;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    QEventLoop loop;
    QTimer shown;
    shown.setSingleShot(true);
    QObject::connect(&shown, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto connection = QObject::connect(facility.prompt(), &UpdatePrompt::changed, [&] {
        if (facility.prompt()->stage() != UpdatePrompt::Checking && !shown.isActive())
            shown.start(500);
    });
    sinceTick.start();
    ticker.start(1);
    facility.checkNow(false);
    loop.exec();
    QObject::disconnect(connection);
    facility.prompt()->dismiss();
    return longest / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    QSettings settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    SystemClock clock;
    UpdateEngine::Options options { QStringLiteral("Solvane Demo"), QStringLiteral("1.0.0") };
    options.installFolder = folder.path();
    options.showDialogs = qEnvironmentVariableIsEmpty("NO_DIALOGS");
    UpdateEngine facility(clock, settings, options);
    OneFileServer server;
    facility.setFeedAddress(QUrl(QStringLiteral("http://127.0.0.1:%1/dist/appcast.xml").arg(server.serverPort())));

    const qint64 budget = 4 * 1024 * 1024 - 1024;
    const QByteArray paragraph
        = "<p>Fixed a bug in the <b>frobnicator</b>, see <a href=\"https://example.org/\">here</a>.</p>";
    const struct
    {
        const char *name;
        QByteArray feed;
    } feeds[] = {
        { "first dialog (a plain feed; makes the window)", appcast(itemWith("2.0", "<p>Faster.</p>")) },
        { "4 MiB of release notes", appcast(itemWith("2.0", paragraph.repeated(budget / paragraph.size()))) },
        { "4 MiB of nested tables in the notes",
            appcast(itemWith("2.0", QByteArray("<table><tr><td>").repeated(budget / 15))) },
        { "4 MiB of nested elements in the title", appcast(itemWith(QByteArray("<b>").repeated(budget / 3), "")) },
    };
    std::printf("UI thread's longest stall while a feed is read and its dialog shown (one frame: 16 ms)\n");
    for (const auto &[name, feed] : feeds) {
        const double stall = longestStallMs(facility, server, feed);
        std::printf("  %-48s %6.1f MiB  longest stall %6.1f ms\n", name, feed.size() / 1048576.0, stall);
    }
    return 0;
}
