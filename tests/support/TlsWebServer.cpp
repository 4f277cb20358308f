/*
 * Gives tests a local https server with certificates from a private authority, using the openssl
 * and nginx programs. TestAuthority makes its own root certificate and the small database that
 * `openssl ca` needs, then signs a new server certificate on each issue(). TlsWebServer asks it
 * for one, writes an nginx configuration into its own temporary folder and returns from its
 * constructor only once the port accepts connections. Afterwards nginx's access log is the only
 * record of traffic, and requests() parses it using the field order set in the configuration. A
 * client in the test process accepts the server only if trustInThisProcess() was called before it
 * connects.
 */
#include "TlsWebServer.h"

#include "EndsWithTest.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <unistd.h>

namespace {

// Blocks for up to a minute and ends the test program on any failure, so callers can rely on the
// output files. Channels are merged because openssl explains its errors on standard error. The
// exit status is checked as well, since the exit code means nothing after a crash.
void run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal(
            "%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(u' ')), process.readAll().constData());
}

void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("could not write %s", qPrintable(path));
}

// Port 0 lets the system choose. The probe stops listening on return, so the number is only likely
// to be free still; the server's constructor allows for that by trying again.
quint16 freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        qFatal("no free port on 127.0.0.1");
    return probe.serverPort();
}

} // namespace

TestAuthority::TestAuthority()
{
    const QDir dir(m_folder.path());
    // A self-signed P-256 root, valid for two days. With -nodes its key is not encrypted, so
    // issue() can sign without a passphrase. The temporary folder's name in the subject keeps
    // authorities distinct.
    run(QStringLiteral("openssl"),
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
            QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
            QStringLiteral("-keyout"), dir.filePath(QStringLiteral("authority.key")), QStringLiteral("-out"),
            certificatePath(), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
            QStringLiteral("/CN=Solvane Test Authority %1").arg(QFileInfo(m_folder.path()).fileName()),
            QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
            QStringLiteral("keyUsage=critical,keyCertSign,cRLSign") });
    // `openssl ca` needs both files in place: an empty database, and the next serial number in
    // hex, which it raises itself, so 1000 is followed by 1001.
    write(dir.filePath(QStringLiteral("index.txt")), {});
    write(dir.filePath(QStringLiteral("serial")), "1000\n");
    // unique_subject = no matters because several certificates may carry the subject CN=localhost.
    // The policy asks for a common name and nothing else.
    write(dir.filePath(QStringLiteral("authority.cnf")),
        QStringLiteral("[ca]\ndefault_ca = test\n[test]\ndir = %1\ndatabase = %1/index.txt\nnew_certs_dir = %1\n"
                       "serial = %1/serial\ndefault_md = sha256\npolicy = any\nunique_subject = no\n"
                       "certificate = %1/authority.pem\nprivate_key = %1/authority.key\n"
                       "[any]\ncommonName = supplied\n")
            .arg(m_folder.path())
            .toUtf8());
}

QString TestAuthority::certificatePath() const
{
    return QDir(m_folder.path()).filePath(QStringLiteral("authority.pem"));
}

QList<QSslCertificate> TestAuthority::certificates() const
{
    return QSslCertificate::fromPath(certificatePath());
}

// Works in three steps: a key with a signing request, a file of extensions, then the authority's
// signature. The returned paths lie in the authority's temporary folder and are gone once it is
// destroyed.
TestAuthority::Issued TestAuthority::issue(Certificate kind) const
{
    // Counts across all authorities in the process, so each call gets new file names: server1,
    // server2 and so on.
    static int issued = 0;
    const QDir dir(m_folder.path());
    const QString name = QStringLiteral("server%1").arg(++issued);
    const Issued result { dir.filePath(name + QStringLiteral(".key")), dir.filePath(name + QStringLiteral(".pem")) };
    run(QStringLiteral("openssl"),
        { QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), result.key,
            QStringLiteral("-out"), dir.filePath(name + QStringLiteral(".csr")), QStringLiteral("-subj"),
            kind == Certificate::ForAnotherHost ? QStringLiteral("/CN=updates.invalid")
                                                : QStringLiteral("/CN=localhost") });
    // TLS clients match the host against these names. An expired certificate still carries the
    // right ones, so its dates are all that is wrong with it; one for another host has good dates
    // and the wrong name.
    const QByteArray names = kind == Certificate::ForAnotherHost ? "DNS:updates.invalid" : "DNS:localhost,IP:127.0.0.1";
    write(dir.filePath(name + QStringLiteral(".ext")),
        "subjectAltName=" + names + "\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n");
    const bool expired = kind == Certificate::Expired;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The form openssl takes for dates, with a literal Z for UTC: 5 March 2025 at 04:03:02 becomes
    // 20250305040302Z.
    const QString format = QStringLiteral("yyyyMMddHHmmss'Z'");
    run(QStringLiteral("openssl"),
        { QStringLiteral("ca"), QStringLiteral("-batch"), QStringLiteral("-notext"), QStringLiteral("-config"),
            dir.filePath(QStringLiteral("authority.cnf")), QStringLiteral("-in"),
            dir.filePath(name + QStringLiteral(".csr")), QStringLiteral("-out"), result.certificate,
            QStringLiteral("-extfile"), dir.filePath(name + QStringLiteral(".ext")), QStringLiteral("-startdate"),
            expired ? QStringLiteral("20200101000000Z") : now.addDays(-1).toString(format), QStringLiteral("-enddate"),
            expired ? QStringLiteral("20200201000000Z") : now.addDays(2).toString(format) });
    return result;
}

void TestAuthority::trustInThisProcess() const
{
    // Works on a copy of the defaults, so the authorities already there are kept. Connections that
    // took their configuration earlier do not see the change.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates());
    QSslConfiguration::setDefaultConfiguration(configuration);
}

TlsWebServer::TlsWebServer(Options options)
{
    if (!options.authority)
        qFatal("a TLS web server needs an authority to issue its certificate");
    const QDir dir(m_folder.path());
    // nginx reads the key and certificate from the authority's folder when it starts, so the
    // authority must still exist then.
    const TestAuthority::Issued certificate = options.authority->issue(options.certificate);
    // nginx creates the last folder of each temp path itself but not its parent.
    QDir().mkpath(dir.filePath(QStringLiteral("temp")));
    // A port that was free a moment ago may be taken by the time nginx binds it: tried again then.
    for (int attempt = 0; attempt < 5 && !m_port; ++attempt) {
        const quint16 port = freeLoopbackPort();
        const QString temp = dir.filePath(QStringLiteral("temp"));
        // The placeholders are filled from the lowest number up: folder and temp take %1 and %2,
        // the port %3, then certificate, key and root %4 to %6. Staying in the foreground as a
        // single process keeps nginx under the process started below. The six fields of the `wire`
        // format must match what requests() reads.
        QByteArray config = QStringLiteral(R"(daemon off;
master_process off;
worker_processes 1;
pid %1/nginx.pid;
error_log %1/error.log warn;
events { worker_connections 128; }
http {
    log_format wire escape=none '$request_uri|$status|$bytes_sent|$http_range|$http_if_none_match|$http_accept_encoding';
    access_log %1/access.log wire;
    client_body_temp_path %2/body;
    proxy_temp_path %2/proxy;
    fastcgi_temp_path %2/fastcgi;
    uwsgi_temp_path %2/uwsgi;
    scgi_temp_path %2/scgi;
    types { application/xml xml; application/gzip gz; application/x-xz xz; text/html html; }
    default_type application/octet-stream;
    gzip on;
    gzip_types application/xml;
    gzip_min_length 256;
    server {
        listen 127.0.0.1:%3 ssl;
        server_name localhost 127.0.0.1;
        ssl_certificate %4;
        ssl_certificate_key %5;
        root %6;
)")
                                .arg(m_folder.path(), temp)
                                .arg(port)
                                .arg(certificate.certificate, certificate.key, options.root)
                                .toUtf8();
        // Added after the placeholders are filled, so a percent sign in the test's directives is
        // left alone. The braces close the server and http blocks.
        config += options.serverConfig + "\n    }\n}\n";
        write(dir.filePath(QStringLiteral("nginx.conf")), config);
        // A failure report then shows the latest attempt only.
        QFile::remove(dir.filePath(QStringLiteral("error.log")));
        // Bounded: however the test ends, nginx is gone after ten minutes.
        // nginx writes to its log files; it holds nothing of the test's own output open.
        m_nginx.setStandardOutputFile(QProcess::nullDevice());
        m_nginx.setStandardErrorFile(QProcess::nullDevice());
        endWithTest(m_nginx);
        m_nginx.start(QStringLiteral("timeout"),
            { QStringLiteral("600"), QStringLiteral("/usr/sbin/nginx"), QStringLiteral("-p"), m_folder.path(),
                QStringLiteral("-c"), dir.filePath(QStringLiteral("nginx.conf")), QStringLiteral("-e"),
                dir.filePath(QStringLiteral("error.log")) });
        m_nginx.waitForStarted();
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && m_nginx.state() == QProcess::Running) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            // A plain TCP connection is enough to show that something listens; no TLS handshake is
            // made and no request is sent. Setting m_port marks success and also ends the outer
            // loop.
            if (probe.waitForConnected(200)) {
                m_port = port;
                break;
            }
            QThread::msleep(50);
        }
        if (!m_port) {
            // The process must have ended before the same QProcess can be started for the next
            // attempt.
            m_nginx.kill();
            m_nginx.waitForFinished();
        }
    }
    if (!m_port) {
        QFile log(dir.filePath(QStringLiteral("error.log")));
        log.open(QIODevice::ReadOnly);
        qFatal("nginx did not start: %s", log.readAll().constData());
    }
}

// Runs before the members are destroyed, so nginx is asked to stop while its folder still exists.
// It has five seconds before it is killed.
TlsWebServer::~TlsWebServer()
{
    m_nginx.terminate();
    if (!m_nginx.waitForFinished(5000)) {
        m_nginx.kill();
        m_nginx.waitForFinished();
    }
}

QUrl TlsWebServer::url(const QString &path, quint16 port) const
{
    return QUrl(QStringLiteral("https://localhost:%1%2").arg(port ? port : m_port).arg(path));
}

QList<TlsWebServer::Request> TlsWebServer::requests() const
{
    // nginx writes each line as the request ends; the file is read as it stands.
    QFile log(QDir(m_folder.path()).filePath(QStringLiteral("access.log")));
    QList<Request> requests;
    if (!log.open(QIODevice::ReadOnly))
        return requests;
    for (const QByteArray &line : log.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('|');
        // Drops the empty piece after the last newline, a line not yet fully written, and any
        // request whose text contains a '|' of its own.
        if (fields.size() != 6)
            continue;
        // A lone "-" counts as a header that was not sent. The line
        // "/a.gz|206|512|bytes=0-99|-|gzip" gives status 206, 512 bytes sent, the range
        // bytes=0-99, an empty ifNoneMatch and the encoding gzip.
        const auto value = [](const QByteArray &field) { return field == "-" ? QByteArray() : field; };
        requests.append({ QString::fromUtf8(fields[0]), fields[1].toInt(), fields[2].toLongLong(), value(fields[3]),
            value(fields[4]), value(fields[5]) });
    }
    return requests;
}
