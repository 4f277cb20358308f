#include "AppcastWriter.h"
#include "ReleaseKeys.h"
#include "UpdateError.h"

#include <cstdio>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

// solvane-release keygen | public-key | sign | appcast: what a publisher needs to ship a signed
// update. Run with --help for the options of each.
namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "solvane-release: %s\n", qPrintable(message));
    return 1;
}

void print(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("solvane-release"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Keys, signatures and appcast items for Solvane Demo updates.\n\n"
                       "  keygen --private-key FILE        make a key pair; prints the public key\n"
                       "  public-key --private-key FILE    prints the public key of a private key\n"
                       "  sign --private-key FILE ARCHIVE  prints the archive's signature and length\n"
                       "  appcast --private-key FILE --appcast FEED --version V --url URL ARCHIVE\n"
                       "                                   signs ARCHIVE and adds its item to FEED"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("keygen, public-key, sign or appcast"));
    const QCommandLineOption privateKey(
        QStringLiteral("private-key"), QStringLiteral("The private key file."), QStringLiteral("file"));
    const QCommandLineOption feed(
        QStringLiteral("appcast"), QStringLiteral("The appcast to write."), QStringLiteral("file"));
    const QCommandLineOption version(
        QStringLiteral("version"), QStringLiteral("The release's machine version."), QStringLiteral("version"));
    const QCommandLineOption shortVersion(
        QStringLiteral("short-version"), QStringLiteral("The version shown to people."), QStringLiteral("text"));
    const QCommandLineOption url(
        QStringLiteral("url"), QStringLiteral("Where the archive will be downloaded from."), QStringLiteral("url"));
    const QCommandLineOption title(
        QStringLiteral("title"), QStringLiteral("The item's title."), QStringLiteral("text"));
    const QCommandLineOption notes(
        QStringLiteral("notes"), QStringLiteral("A file of HTML release notes."), QStringLiteral("file"));
    const QCommandLineOption os(QStringLiteral("os"), QStringLiteral("The system the archive is for (linux, windows)."),
        QStringLiteral("name"), QStringLiteral("linux"));
    const QCommandLineOption critical(QStringLiteral("critical"), QStringLiteral("Marks the update critical."));
    parser.addOptions({ privateKey, feed, version, shortVersion, url, title, notes, os, critical });
    parser.process(app);

    const QStringList arguments = parser.positionalArguments();
    const QString command = arguments.value(0);
    try {
        if (!parser.isSet(privateKey))
            return fail(QStringLiteral("--private-key is needed"));
        const QString keyPath = parser.value(privateKey);
        if (command == u"keygen") {
            print(ReleaseKeys::generate(keyPath));
            return 0;
        }
        if (command == u"public-key") {
            print(ReleaseKeys::publicKeyOf(keyPath));
            return 0;
        }
        const QString archive = arguments.value(1);
        if (archive.isEmpty() || !QFileInfo(archive).isFile())
            return fail(QStringLiteral("give the archive to sign, an existing file"));
        if (command == u"sign") {
            print(ReleaseKeys::signFile(keyPath, archive));
            print(QByteArray::number(QFileInfo(archive).size()));
            return 0;
        }
        if (command == u"appcast") {
            if (!parser.isSet(feed) || !parser.isSet(version) || !parser.isSet(url))
                return fail(QStringLiteral("appcast needs --appcast, --version and --url"));
            ReleaseItem item;
            item.version = parser.value(version);
            item.shortVersion = parser.value(shortVersion);
            item.title = parser.value(title);
            item.url = QUrl(parser.value(url), QUrl::StrictMode);
            if (!item.url.isValid() || item.url.isRelative())
                return fail(QStringLiteral("--url must be a whole address, such as https://example.org/app.tar.gz"));
            item.length = QFileInfo(archive).size();
            item.signature = QString::fromLatin1(ReleaseKeys::signFile(keyPath, archive));
            item.os = parser.value(os);
            item.critical = parser.isSet(critical);
            if (parser.isSet(notes)) {
                QFile file(parser.value(notes));
                if (!file.open(QIODevice::ReadOnly))
                    return fail(QStringLiteral("%1 cannot be read: %2").arg(file.fileName(), file.errorString()));
                item.releaseNotesHtml = QString::fromUtf8(file.readAll());
            }
            const AppcastChange change = writeAppcastItem(parser.value(feed), QStringLiteral("Solvane Demo"), item);
            if (change.replacedAnItem)
                std::fprintf(stderr, "solvane-release: replaced the item of version %s in %s\n",
                    qPrintable(item.version), qPrintable(parser.value(feed)));
            return 0;
        }
        return fail(QStringLiteral("unknown command '%1'; see --help").arg(command));
    } catch (const UpdateError &error) {
        return fail(error.message());
    }
}
