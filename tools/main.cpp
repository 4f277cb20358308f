#include "AppcastWriter.h"
#include "DeltaArchive.h"
#include "ReleaseKeys.h"
#include "UpdateError.h"
#include "UpdateUrlPolicy.h"

#include <cstdio>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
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
    parser.setApplicationDescription(QStringLiteral(
        "Keys, signatures and appcast items for Solvane Demo updates.\n\n"
        "  keygen --private-key FILE        make a key pair; prints the public key\n"
        "  public-key --private-key FILE    prints the public key of a private key\n"
        "  sign --private-key FILE ARCHIVE  prints the archive's signature and length\n"
        "  appcast --private-key FILE --appcast FEED --version V --url URL ARCHIVE\n"
        "                                   signs ARCHIVE, adds its item to FEED and signs FEED\n"
        "  refresh --private-key FILE --appcast FEED\n"
        "                                   signs the unchanged FEED again, valid for --valid-for days"));
    parser.addHelpOption();
    parser.addPositionalArgument(
        QStringLiteral("command"), QStringLiteral("keygen, public-key, sign, appcast or refresh"));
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
    const QCommandLineOption notesLink(QStringLiteral("notes-link"),
        QStringLiteral("The address of release notes to link to (needs --notes-link-file)."), QStringLiteral("url"));
    const QCommandLineOption notesLinkFile(QStringLiteral("notes-link-file"),
        QStringLiteral("The document at --notes-link, whose hash the signed item fixes."), QStringLiteral("file"));
    const QCommandLineOption validFor(QStringLiteral("valid-for"),
        QStringLiteral("Days the signed feed stays valid (default 14); sign it again before then with refresh."),
        QStringLiteral("days"), QStringLiteral("14"));
    const QCommandLineOption alsoSignFeedWith(QStringLiteral("also-sign-feed-with"),
        QStringLiteral("Another private key that signs the feed too (while the key is rotated); repeatable."),
        QStringLiteral("file"));
    const QCommandLineOption deltaFile(QStringLiteral("delta"),
        QStringLiteral("appcast: a delta to this release (made with the delta command), published beside the archive; "
                       "repeatable."),
        QStringLiteral("file"));
    const QCommandLineOption fromArchive(
        QStringLiteral("from"), QStringLiteral("delta: the earlier release's archive."), QStringLiteral("archive"));
    const QCommandLineOption toArchive(
        QStringLiteral("to"), QStringLiteral("delta: the new release's archive."), QStringLiteral("archive"));
    const QCommandLineOption output(
        QStringLiteral("output"), QStringLiteral("delta: the delta file to write."), QStringLiteral("file"));
    const QCommandLineOption signUnsignedFeed(QStringLiteral("sign-unsigned-feed"),
        QStringLiteral("Signs an existing feed that has no signature yet (check what it holds first)."));
    parser.addOptions({ privateKey, feed, version, shortVersion, url, title, notes, os, critical, notesLink,
        notesLinkFile, validFor, alsoSignFeedWith, signUnsignedFeed, deltaFile, fromArchive, toArchive, output });
    parser.process(app);

    const QStringList arguments = parser.positionalArguments();
    const QString command = arguments.value(0);
    try {
        if (command == u"delta") {
            if (!parser.isSet(fromArchive) || !parser.isSet(toArchive) || !parser.isSet(output))
                return fail(QStringLiteral("delta needs --from, --to and --output"));
            const DeltaPlan plan = writeDelta(parser.value(fromArchive), parser.value(toArchive), parser.value(output));
            int counts[3] = { 0, 0, 0 };
            for (const DeltaEntry &entry : plan.entries) {
                if (entry.kind == DeltaEntry::File)
                    ++counts[entry.source];
            }
            const qint64 size = QFileInfo(parser.value(output)).size();
            const qint64 whole = QFileInfo(parser.value(toArchive)).size();
            print(
                QStringLiteral("delta from %1 to %2: %3 files reused, %4 patched, %5 new; %6 bytes, %7% of the archive")
                    .arg(plan.fromVersion, plan.toVersion)
                    .arg(counts[DeltaEntry::Reuse])
                    .arg(counts[DeltaEntry::Patch])
                    .arg(counts[DeltaEntry::New])
                    .arg(size)
                    .arg(whole > 0 ? 100.0 * double(size) / double(whole) : 0.0, 0, 'f', 1)
                    .toUtf8());
            return 0;
        }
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
        bool validDays = false;
        const qint64 days = parser.value(validFor).toLongLong(&validDays);
        if (!validDays || days < 1 || days > 366)
            return fail(QStringLiteral("--valid-for must be a number of days from 1 to 366"));
        const FeedSigning signing { QStringList { keyPath } + parser.values(alsoSignFeedWith), days * 24 * 3600,
            parser.isSet(signUnsignedFeed) };
        if (command == u"refresh") {
            if (!parser.isSet(feed))
                return fail(QStringLiteral("refresh needs --appcast"));
            refreshAppcast(parser.value(feed), signing);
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
            // Deltas are published beside the archive.
            for (const QString &delta : parser.values(deltaFile)) {
                const DeltaPlan plan = readDeltaPlan(delta);
                if (plan.toVersion != item.version)
                    return fail(QStringLiteral("%1 makes version %2, not %3").arg(delta, plan.toVersion, item.version));
                QUrl address = item.url.resolved(QUrl(QFileInfo(delta).fileName()));
                item.deltas.append({ plan.fromVersion, address, QFileInfo(delta).size(),
                    QString::fromLatin1(ReleaseKeys::signFile(keyPath, delta)) });
            }
            if (parser.isSet(notesLink) != parser.isSet(notesLinkFile))
                return fail(QStringLiteral("--notes-link and --notes-link-file go together: clients show linked notes "
                                           "only when the signed item fixes what the link holds"));
            if (parser.isSet(notesLink)) {
                item.releaseNotesLink = QUrl(parser.value(notesLink), QUrl::StrictMode);
                if (const QString why = whyUpdateUrlIsRefused(item.releaseNotesLink); !why.isEmpty())
                    return fail(
                        QStringLiteral("clients would refuse the address %1: %2").arg(parser.value(notesLink), why));
                QFile file(parser.value(notesLinkFile));
                if (!file.open(QIODevice::ReadOnly))
                    return fail(QStringLiteral("%1 cannot be read: %2").arg(file.fileName(), file.errorString()));
                item.releaseNotesSha256 = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
            }
            const AppcastChange change
                = writeAppcastItem(parser.value(feed), QStringLiteral("Solvane Demo"), item, signing);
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
