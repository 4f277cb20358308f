/*
 * Runs the release tool as a child process and checks what its metainfo command writes into an
 * AppStream file, or that it refuses and leaves the file alone. The steps share state through
 * files in one temporary folder: init() makes the key and copies the metadata, publish() adds an
 * archive and a feed entry, and listReleases() has the tool read both and rewrite the metadata.
 * Successful runs are then checked through validatedReleases(), refusals by exit code, message and
 * unchanged bytes. Tests that alter the feed, an archive or the metadata do so between publish()
 * and listReleases().
 */
#include "FeedSignature.h"
#include "ReleaseFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

// solvane-release metainfo as a publisher runs it: the releases of a feed the tool published, in
// the application's AppStream metadata, as appstreamcli reads them.
class AppStreamReleasesTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so no row sees the feed, key
    // or archives of another.
    void init();
    void listsTheReleasesInstallationsAreOffered();
    void addsTheReleasesWhereTheMetadataHasNone();
    void refusesWhatItCannotListTruly_data();
    void refusesWhatItCannotListTruly();
    void listsOnlyWhatThePublisherSigned_data();
    void listsOnlyWhatThePublisherSigned();
    void listsByThePublishersKeyList();
    void needsOneKeyToCheckTheFeedBy_data();
    void needsOneKeyToCheckTheFeedBy();

private:
    using Run = ProgramRun;
    Run run(const QStringList &arguments) const;
    // Publishes the release of `version` as the tool does, its archive in the folder of archives.
    void publish(const QString &version, const QStringList &extra = {});
    // By the release key's public key, or by the options `checkedBy`.
    Run listReleases() const;
    // The options are passed on as given, so an empty list runs the tool with nothing to check the
    // feed by.
    Run listReleases(const QStringList &checkedBy) const;
    // The feed with `edited` in place of its signed bytes, signed again with the release key: as a
    // publisher signing a feed edited by hand would.
    void signAgain(const QByteArray &edited) const;
    // The releases as appstreamcli sees them: "version date urgency type", newest first.
    QStringList validatedReleases() const;
    QByteArray read(const QString &path) const;
    void write(const QString &path, const QByteArray &bytes) const;

    // Held by pointer so that init() can replace it, which deletes the previous test's folder with
    // its contents. The paths below, and the key pair, belong to the current folder.
    std::unique_ptr<QTemporaryDir> m_folder;
    // The path of the private key file, whereas m_publicKey holds the public key's text itself.
    QString m_key;
    QString m_publicKey;
    QString m_feed;
    QString m_archives;
    QString m_metainfo;
};

void AppStreamReleasesTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_key = m_folder->filePath(QStringLiteral("release.key"));
    m_feed = m_folder->filePath(QStringLiteral("appcast.xml"));
    m_archives = m_folder->filePath(QStringLiteral("dist"));
    m_metainfo = m_folder->filePath(QStringLiteral("invalid.solvane.demo.metainfo.xml"));
    QVERIFY(QDir().mkpath(m_archives));
    // The tool rewrites the metadata in place, so the tests work on a copy and the source file
    // stays as it is.
    QVERIFY(QFile::copy(QStringLiteral(DEMO_METAINFO), m_metainfo));
    // QFile::copy() carries the source's permissions over, so a read-only source would leave a
    // copy the tool could not write.
    QVERIFY(QFile::setPermissions(m_metainfo, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    const Run made = run({ QStringLiteral("keygen"), QStringLiteral("--private-key"), m_key });
    QCOMPARE(made.exitCode, 0);
    // keygen prints the public key on standard output; trimming drops the newline, so the text can
    // be passed back as an option value.
    m_publicKey = made.output.trimmed();
}

AppStreamReleasesTest::Run AppStreamReleasesTest::run(const QStringList &arguments) const
{
    // runToEnd()'s default limit of 20 seconds applies. A run that exceeds it gives -1, so the
    // refusal tests, which expect exactly 1, do not take a hang for a refusal.
    return runToEnd(QStringLiteral(RELEASE_TOOL), arguments);
}

void AppStreamReleasesTest::publish(const QString &version, const QStringList &extra)
{
    // The archive's file name and the last part of its published address are the same: 1.1.0rc1
    // gives app-1.1.0rc1.tar.gz in both. Later checks build the name by this pattern too, so it
    // has to change in all places together.
    const QString name = QStringLiteral("app-%1.tar.gz").arg(version);
    write(m_archives + QLatin1Char('/') + name, makeTarGz(applicationFolder(version)));
    // Every call names the same feed file, so a test builds up a feed of several releases by
    // calling this repeatedly. The extra options go in before the archive's path, which comes
    // last.
    const Run published = run(QStringList { QStringLiteral("appcast"), QStringLiteral("--private-key"), m_key,
                                  QStringLiteral("--appcast"), m_feed, QStringLiteral("--release-version"), version,
                                  QStringLiteral("--url"), QStringLiteral("https://updates.example.org/") + name }
        + extra + QStringList { m_archives + QLatin1Char('/') + name });
    QVERIFY2(published.exitCode == 0, qPrintable(published.errors));
}

AppStreamReleasesTest::Run AppStreamReleasesTest::listReleases() const
{
    return listReleases({ QStringLiteral("--public-key"), m_publicKey });
}

AppStreamReleasesTest::Run AppStreamReleasesTest::listReleases(const QStringList &checkedBy) const
{
    // The metadata file is the last argument, after the options that say how to check the feed.
    return run(QStringList { QStringLiteral("metainfo"), QStringLiteral("--appcast"), m_feed,
                   QStringLiteral("--archives"), m_archives }
        + checkedBy + QStringList { m_metainfo });
}

void AppStreamReleasesTest::signAgain(const QByteArray &edited) const
{
    // The key file holds the secret key as base64 text, while signBase64() needs the raw bytes,
    // hence the decoding.
    const SigningKey key { m_publicKey.toLatin1(), QByteArray::fromBase64(read(m_key).trimmed()) };
    // `edited` must come without its old signature trailer, as splitSignedFeed() gives it; the new
    // trailer is made over exactly these bytes.
    write(m_feed, edited + feedSignatureTrailer(key.signBase64(feedSignedMessage(edited))));
}

QStringList AppStreamReleasesTest::validatedReleases() const
{
    QProcess validator;
    // appstreamcli only judges whether the file is valid; the releases are then read from the file
    // itself. With --no-net it does not try to reach the example addresses.
    validator.start(
        QStringLiteral("appstreamcli"), { QStringLiteral("validate"), QStringLiteral("--no-net"), m_metainfo });
    // The complaint is returned as the only list item, so the caller's QCOMPARE fails and shows
    // why the file was refused.
    if (!validator.waitForFinished(30000) || validator.exitCode() != 0)
        return { QStringLiteral("appstreamcli refused it: ") + QString::fromUtf8(validator.readAll()) };
    QStringList releases;
    QXmlStreamReader reader(read(m_metainfo));
    while (!reader.atEnd()) {
        // The whole element name is compared, so the enclosing <releases> does not match. Items
        // stay in the order of the file, which lets the callers check that order too.
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != u"release")
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        const auto value = [&](const char *name) { return attributes.value(QString::fromLatin1(name)).toString(); };
        // A missing attribute reads as an empty string, and simplified() removes the gap it
        // leaves. A release without urgency or type becomes "2.0.0 DATE", and one with only a type
        // becomes "1.1.0~rc1 DATE development".
        releases << QStringLiteral("%1 %2 %3 %4")
                        .arg(value("version"), value("date"), value("urgency"), value("type"))
                        .simplified();
    }
    return releases;
}

QByteArray AppStreamReleasesTest::read(const QString &path) const
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so callers needing its content must check for
    // something in it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void AppStreamReleasesTest::write(const QString &path, const QByteArray &bytes) const
{
    QFile file(path);
    // A failed or short write ends the whole test program, since the tests after it would judge
    // the wrong content.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("%s cannot be written", qPrintable(path));
}

// Newest first in AppStream's order, each with its date, urgency and archive; what is not for
// every Linux installation is left out; the rest of the metadata stays as it was.
void AppStreamReleasesTest::listsTheReleasesInstallationsAreOffered()
{
    const QByteArray before = read(m_metainfo);
    publish(QStringLiteral("1.0.0"));
    // A release candidate on the default channel is listed: its version is written 1.1.0~rc1,
    // which AppStream sorts before 1.1.0, and its type is development.
    publish(QStringLiteral("1.1.0rc1"));
    publish(QStringLiteral("1.1.0"),
        { QStringLiteral("--critical"), QStringLiteral("--link"), QStringLiteral("https://example.org/1.1") });
    // This one and the next must be left out, the first for its beta channel and the second for
    // being for Windows only.
    publish(QStringLiteral("1.2.0b1"), { QStringLiteral("--channel"), QStringLiteral("beta") });
    publish(QStringLiteral("1.1.1"), { QStringLiteral("--os"), QStringLiteral("windows") });
    // An announcement names a version and a page but no archive, so 2.0.0 is listed without an
    // artifact.
    const Run announced = run({ QStringLiteral("announce"), QStringLiteral("--private-key"), m_key,
        QStringLiteral("--appcast"), m_feed, QStringLiteral("--release-version"), QStringLiteral("2.0.0"),
        QStringLiteral("--link"), QStringLiteral("https://example.org/2.0") });
    QVERIFY2(announced.exitCode == 0, qPrintable(announced.errors));

    const Run listed = listReleases();
    QVERIFY2(listed.exitCode == 0, qPrintable(listed.errors));
    // Five releases are published and one announced; without 1.2.0b1 and 1.1.1, four remain.
    QVERIFY2(listed.output.contains(QStringLiteral("lists 4 releases, the newest 2.0.0")), qPrintable(listed.output));
    // The expected date is taken in UTC, so the result does not depend on the machine's time zone.
    const QString today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
    QCOMPARE(validatedReleases(),
        QStringList({ QStringLiteral("2.0.0 ") + today, QStringLiteral("1.1.0 %1 critical").arg(today),
            QStringLiteral("1.1.0~rc1 %1 development").arg(today), QStringLiteral("1.0.0 ") + today }));

    const QByteArray after = read(m_metainfo);
    // The option lets the dot match newlines, so the pattern covers the whole block. Cutting it
    // from both texts leaves only what the tool must not touch.
    const QRegularExpression releases(
        QStringLiteral("<releases>.*</releases>"), QRegularExpression::DotMatchesEverythingOption);
    QCOMPARE(QString::fromUtf8(after).remove(releases), QString::fromUtf8(before).remove(releases));
    // Each archive as published: its address, size and SHA-256; the announcement has none.
    for (const QString &version : { QStringLiteral("1.0.0"), QStringLiteral("1.1.0rc1"), QStringLiteral("1.1.0") }) {
        const QByteArray archive = read(m_archives + QStringLiteral("/app-%1.tar.gz").arg(version));
        // The version is escaped so that its dots match only dots: 1.0.0 becomes 1\.0\.0. The \s*
        // between the elements leaves the indentation open but fixes their order.
        const QString artifact = QStringLiteral("<location>https://updates.example.org/app-%1.tar.gz</location>\\s*"
                                                "<checksum type=\"sha256\">%2</checksum>\\s*"
                                                "<size type=\"download\">%3</size>")
                                     .arg(QRegularExpression::escape(version),
                                         QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex())
                                     .arg(archive.size());
        QVERIFY2(QString::fromUtf8(after).contains(QRegularExpression(artifact)), qPrintable(version));
    }
    // Three archives for four releases, as 2.0.0 has none. The space after the name keeps
    // <artifacts> from being counted.
    QCOMPARE(after.count("<artifact "), 3);
    QVERIFY(after.contains("<url type=\"details\">https://example.org/2.0</url>"));
    // Searching for 1.2.0 finds the beta in any spelling of its suffix, such as 1.2.0b1 or
    // 1.2.0~b1.
    QVERIFY(!after.contains("1.2.0") && !after.contains("1.1.1"));

    // Run again, it writes the same: the releases are replaced, never added twice.
    QCOMPARE(listReleases().exitCode, 0);
    QCOMPARE(read(m_metainfo), after);
}

void AppStreamReleasesTest::addsTheReleasesWhereTheMetadataHasNone()
{
    QByteArray metainfo = read(m_metainfo);
    // The pattern is matched first and the text it captured, with the whitespace before it, is
    // then removed from the bytes.
    metainfo.replace(QRegularExpression(
                         QStringLiteral("\\s*<releases>.*</releases>"), QRegularExpression::DotMatchesEverythingOption)
                         .match(QString::fromUtf8(metainfo))
                         .captured()
                         .toUtf8(),
        "");
    // Makes sure the block is really gone; otherwise the test would only repeat the replacement of
    // an existing list.
    QVERIFY(!metainfo.contains("<releases"));
    write(m_metainfo, metainfo);
    publish(QStringLiteral("1.0.0"));
    const Run listed = listReleases();
    QVERIFY2(listed.exitCode == 0, qPrintable(listed.errors));
    const QString today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
    QCOMPARE(validatedReleases(), QStringList { QStringLiteral("1.0.0 ") + today });
}

void AppStreamReleasesTest::refusesWhatItCannotListTruly_data()
{
    // `change` tells the test what to do: "remove archive" and "grow archive" act on the archive,
    // "feed A|B" puts B in place of A in the feed, and any other value becomes the whole metadata
    // file.
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("an archive missing") << QByteArray("remove archive") << "app-1.0.0.tar.gz";
    QTest::newRow("an archive not the one published")
        << QByteArray("grow archive") << "is not the archive published for";
    QTest::newRow("metadata of no component")
        << QByteArray("<!-- -->\n<application/>") << "its root element is not <component>";
    // The entity is declared and used, so the document is well-formed and the refusal has to come
    // from the document type itself.
    QTest::newRow("a document type declared")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE component [<!ENTITY x \"y\">]>\n<component>&x;</component>")
        << "declares a document type";
    // The byte 0xFF occurs in no UTF-8 text.
    QTest::newRow("not UTF-8") << QByteArray("<component>\xff</component>") << "is not UTF-8";
    QTest::newRow("not well-formed") << QByteArray("<component><releases></component>") << "is not well-formed XML";
    // A second list would survive the rewrite, with releases and archives the feed never named.
    QTest::newRow("two lists of releases") << QByteArray(
        "<component><releases/><releases><release version=\"9.9.9\" date=\"2027-01-01\"/>"
        "</releases></component>") << "has more than one <releases>";
    // A feed edited by hand and signed (by other means than the tool): software centres would offer
    // what the updater never opens.
    QTest::newRow("a page that is not https")
        << QByteArray("feed https://example.org/1.0|javascript:alert(1)") << "clients would not open the page";
    QTest::newRow("a page on a local file")
        << QByteArray("feed https://example.org/1.0|file:///etc/passwd") << "clients would not open the page";
    // Only the start of the address is replaced, so the archive's name still fits the file in the
    // folder.
    QTest::newRow("an archive over plain http")
        << QByteArray("feed https://updates.example.org/|http://updates.example.org/")
        << "clients would not download its archive";
}

// Nothing is written where the releases cannot be listed as they are published.
void AppStreamReleasesTest::refusesWhatItCannotListTruly()
{
    QFETCH(QByteArray, change);
    QFETCH(QString, refusal);
    // The link gives the rows about pages an address to replace.
    publish(QStringLiteral("1.0.0"), { QStringLiteral("--link"), QStringLiteral("https://example.org/1.0") });
    const QString archive = m_archives + QStringLiteral("/app-1.0.0.tar.gz");
    if (change.startsWith("feed ")) {
        // mid(5) drops "feed " and the bar separates the two halves, so neither half may contain a
        // bar.
        const QList<QByteArray> replacement = change.mid(5).split('|');
        QByteArray feed = splitSignedFeed(read(m_feed)).signedBytes;
        // Without this, a row whose text no longer occurs in the feed would change nothing and
        // test nothing.
        QVERIFY(feed.contains(replacement.at(0)));
        // The edited feed is signed with the real release key, so its signature holds and the
        // refusal must come from what the feed says.
        signAgain(feed.replace(replacement.at(0), replacement.at(1)));
    } else if (change == "remove archive")
        QVERIFY(QFile::remove(archive));
    else if (change == "grow archive")
        write(archive, read(archive) + "x");
    else
        write(m_metainfo, change);
    // Taken after the change, since some rows replace the metadata themselves.
    const QByteArray before = read(m_metainfo);
    const Run listed = listReleases();
    QCOMPARE(listed.exitCode, 1);
    QVERIFY2(listed.errors.contains(refusal), qPrintable(listed.errors));
    QCOMPARE(read(m_metainfo), before);
}

void AppStreamReleasesTest::listsOnlyWhatThePublisherSigned_data()
{
    // `before` is the text to find in the signed feed and `after` what takes its place. The value
    // "another key" is a marker handled apart by the test, and its row leaves `after` empty.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // Each a change to the hosted feed after it was signed, or a feed the publisher's key never signed.
    QTest::newRow("a release added") << QByteArray("<item>")
                                     << QByteArray("<item><title>9.9.9</title><upd:version>9.9.9</upd:version>"
                                                   "<pubDate>Mon, 01 Jan 2024 00:00:00 +0000</pubDate>"
                                                   "<link>https://attacker.example/9.9.9</link></item><item>");
    QTest::newRow("a release marked critical") << QByteArray("</item>") << QByteArray("<upd:criticalUpdate/></item>");
    QTest::newRow("another page") << QByteArray("https://example.org/1.0") << QByteArray("https://attacker.example/1");
    // Without its marker the trailer is an ordinary XML comment, so the feed counts as unsigned
    // while its releases are unchanged.
    QTest::newRow("the signature taken off") << QByteArray("<!-- solvane-feed-signature ") << QByteArray("<!-- ");
    QTest::newRow("signed by another key") << QByteArray("another key") << QByteArray();
}

// What the hosted feed says beyond what the publisher signed never reaches the metadata that
// ships in the next archive and .deb.
void AppStreamReleasesTest::listsOnlyWhatThePublisherSigned()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    publish(QStringLiteral("1.0.0"), { QStringLiteral("--link"), QStringLiteral("https://example.org/1.0") });
    QByteArray feed = read(m_feed);
    if (before == "another key") {
        const SigningKey other = SigningKey::generate();
        const QByteArray signedBytes = splitSignedFeed(feed).signedBytes;
        // The signed bytes are the same as before; only the key differs, so the refusal can rest
        // on nothing else.
        feed = signedBytes + feedSignatureTrailer(other.signBase64(feedSignedMessage(signedBytes)));
    } else {
        QVERIFY(feed.contains(before));
        // Replaces the first occurrence only, and the feed is not signed again, so the old
        // signature no longer fits the bytes.
        feed.replace(feed.indexOf(before), before.size(), after);
    }
    write(m_feed, feed);
    const QByteArray metainfo = read(m_metainfo);
    const Run listed = listReleases();
    QCOMPARE(listed.exitCode, 1);
    // Both parts are required: the message names the feed that was not listed and gives the failed
    // verification as the reason.
    QVERIFY2(listed.errors.contains(m_feed + QStringLiteral(" is not listed"))
            && listed.errors.contains(QLatin1String("could not be verified")),
        qPrintable(listed.errors));
    QCOMPARE(read(m_metainfo), metainfo);
}

// Under the publisher's key list, as installations that check by it: the release keys' signature
// and a timestamp of the timestamp keys.
void AppStreamReleasesTest::listsByThePublishersKeyList()
{
    QMap<QString, QString> publicKeys;
    for (const QString &role : { QStringLiteral("root"), QStringLiteral("timestamp") }) {
        // Leaves root.key and timestamp.key in the test's folder, where the later steps look for
        // them. The release key is the one init() made.
        const Run made = run({ QStringLiteral("keygen"), QStringLiteral("--role"), role,
            QStringLiteral("--private-key"), m_folder->filePath(role + QStringLiteral(".key")) });
        QCOMPARE(made.exitCode, 0);
        publicKeys.insert(role, made.output.trimmed());
    }
    const QString list = m_folder->filePath(QStringLiteral("1.json"));
    // The order matters: the first step writes the list to a file and the second signs that file
    // with the root key. With a root threshold of 1, that one signature is enough.
    for (const QStringList &step :
        { QStringList { QStringLiteral("key-list new"), QStringLiteral("--version"), QStringLiteral("1"),
              QStringLiteral("--valid-for"), QStringLiteral("30"), QStringLiteral("--root-threshold"),
              QStringLiteral("1"), QStringLiteral("--root-key"), publicKeys.value(QStringLiteral("root")),
              QStringLiteral("--release-key"), m_publicKey, QStringLiteral("--timestamp-key"),
              publicKeys.value(QStringLiteral("timestamp")), QStringLiteral("--output"), list },
            QStringList { QStringLiteral("key-list sign"), QStringLiteral("--private-key"),
                m_folder->filePath(QStringLiteral("root.key")), QStringLiteral("--key-list"), list } }) {
        // The first item holds the command and its subcommand in one string, so "key-list new" is
        // split into two arguments; the rest, which may contain spaces in paths, is passed
        // unsplit.
        const QStringList arguments = step.first().split(QLatin1Char(' ')) + step.mid(1);
        const Run ran = run(arguments);
        QVERIFY2(ran.exitCode == 0, qPrintable(ran.errors));
    }
    publish(QStringLiteral("1.0.0"), { QStringLiteral("--key-list"), list });
    const QStringList byList { QStringLiteral("--key-list"), list };

    const QByteArray metainfo = read(m_metainfo);
    // The release key has signed the feed but no timestamp has been added, so under the key list
    // the same command must be refused.
    const Run untimestamped = listReleases(byList);
    QCOMPARE(untimestamped.exitCode, 1);
    QVERIFY2(untimestamped.errors.contains(QLatin1String("carries no timestamp")), qPrintable(untimestamped.errors));
    QCOMPARE(read(m_metainfo), metainfo);

    // Adds the timestamp to the same feed file. Nothing else changes before the second listing, so
    // its success is due to the timestamp.
    const Run timestamped = run({ QStringLiteral("timestamp"), QStringLiteral("--private-key"),
        m_folder->filePath(QStringLiteral("timestamp.key")), QStringLiteral("--appcast"), m_feed,
        QStringLiteral("--key-list"), list });
    QVERIFY2(timestamped.exitCode == 0, qPrintable(timestamped.errors));
    const Run listed = listReleases(byList);
    QVERIFY2(listed.exitCode == 0, qPrintable(listed.errors));
    const QString today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
    QCOMPARE(validatedReleases(), QStringList { QStringLiteral("1.0.0 ") + today });
}

void AppStreamReleasesTest::needsOneKeyToCheckTheFeedBy_data()
{
    QTest::addColumn<QStringList>("checkedBy");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("neither key") << QStringList() << "--public-key (the release key builds pin) or --key-list";
    // The values here need not be real, as the refusal is about the two options being given
    // together.
    QTest::newRow("both") << QStringList { QStringLiteral("--public-key"), QStringLiteral("KEY"),
        QStringLiteral("--key-list"), QStringLiteral("1.json") }
                          << "one of the two";
    QTest::newRow("a public key that is none")
        << QStringList { QStringLiteral("--public-key"), QStringLiteral("bm90IGEga2V5") } << "--public-key is refused";
}

void AppStreamReleasesTest::needsOneKeyToCheckTheFeedBy()
{
    QFETCH(QStringList, checkedBy);
    QFETCH(QString, refusal);
    // The feed and archive are in order, so only the key options can be the reason for the
    // refusal.
    publish(QStringLiteral("1.0.0"));
    const Run listed = listReleases(checkedBy);
    QCOMPARE(listed.exitCode, 1);
    QVERIFY2(listed.errors.contains(refusal), qPrintable(listed.errors));
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(AppStreamReleasesTest)
#include "tst_appstreamreleases.moc"
