#include "ReleaseFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

// Every file solvane-release reads is a regular file read no further than its reader takes: a
// FIFO planted at a path it reads neither holds it (no writer) nor fills its memory (a writer
// behind it), and a file larger than installations read is refused.
class FileReadingTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void refusesAFifo_data();
    void refusesAFifo();
    void refusesMoreThanItsReaderTakes_data();
    void refusesMoreThanItsReaderTakes();

private:
    ProgramRun run(const QStringList &arguments, int milliseconds = 20000) const;
    // The command line of `command` with its placeholders ({key}, {feed}, …) filled in.
    QStringList commandLine(const QString &command) const;
    QByteArray read(const QString &path) const;
    void write(const QString &path, const QByteArray &bytes) const;

    std::unique_ptr<QTemporaryDir> m_folder;
    QMap<QString, QString> m_paths; // the placeholders and their paths
    QString m_publicKey;
};

void FileReadingTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    const auto path = [this](const char *name) { return m_folder->filePath(QString::fromLatin1(name)); };
    m_paths = { { QStringLiteral("{key}"), path("release.key") }, { QStringLiteral("{feed}"), path("appcast.xml") },
        { QStringLiteral("{archives}"), path("dist") }, { QStringLiteral("{archive}"), path("dist/app-1.0.0.tar.gz") },
        { QStringLiteral("{next}"), path("dist/app-1.1.0.tar.gz") },
        { QStringLiteral("{metainfo}"), path("app.metainfo.xml") }, { QStringLiteral("{notes}"), path("notes.html") },
        { QStringLiteral("{list}"), path("1.json") } };
    QVERIFY(QDir().mkpath(m_paths.value(QStringLiteral("{archives}"))));
    QVERIFY(QFile::copy(QStringLiteral(DEMO_METAINFO), m_paths.value(QStringLiteral("{metainfo}"))));
    QVERIFY(QFile::setPermissions(m_paths.value(QStringLiteral("{metainfo}")), QFile::ReadOwner | QFile::WriteOwner));
    write(m_paths.value(QStringLiteral("{notes}")), "<p>Fixes</p>");
    write(m_paths.value(QStringLiteral("{archive}")), makeTarGz(applicationFolder(QStringLiteral("1.0.0"))));
    write(m_paths.value(QStringLiteral("{next}")), makeTarGz(applicationFolder(QStringLiteral("1.1.0"))));
    const ProgramRun made = run({ QStringLiteral("keygen"), QStringLiteral("--private-key"), m_paths.value("{key}") });
    QCOMPARE(made.exitCode, 0);
    m_publicKey = made.output.trimmed();
    const ProgramRun published = run(commandLine(QStringLiteral(
        "appcast --private-key {key} --appcast {feed} --release-version 1.0.0 --url https://updates.example.org/"
        "app-1.0.0.tar.gz {archive}")));
    QVERIFY2(published.exitCode == 0, qPrintable(published.errors));
}

ProgramRun FileReadingTest::run(const QStringList &arguments, int milliseconds) const
{
    return runToEnd(QStringLiteral(RELEASE_TOOL), arguments, milliseconds);
}

QStringList FileReadingTest::commandLine(const QString &command) const
{
    QStringList arguments = command.split(QLatin1Char(' '));
    for (QString &argument : arguments) {
        if (argument == u"{public}")
            argument = m_publicKey;
        else if (m_paths.contains(argument))
            argument = m_paths.value(argument);
    }
    return arguments;
}

QByteArray FileReadingTest::read(const QString &path) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void FileReadingTest::write(const QString &path, const QByteArray &bytes) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("%s cannot be written", qPrintable(path));
}

void FileReadingTest::refusesAFifo_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("fifo"); // the placeholder whose path becomes a FIFO
    const QString metainfo
        = QStringLiteral("metainfo --appcast {feed} --archives {archives} --public-key {public} {metainfo}");
    const QString appcast = QStringLiteral("appcast --private-key {key} --appcast {feed} --release-version 1.1.0 "
                                           "--url https://updates.example.org/app-1.1.0.tar.gz {next}");
    QTest::newRow("key-list check: the trusted list") << QStringLiteral("key-list check --trusted {list}") << "{list}";
    QTest::newRow("metainfo: the metadata") << metainfo << "{metainfo}";
    QTest::newRow("metainfo: the feed") << metainfo << "{feed}";
    QTest::newRow("appcast: the feed") << appcast << "{feed}";
    QTest::newRow("appcast: the release notes") << appcast + QStringLiteral(" --notes {notes}") << "{notes}";
    QTest::newRow("appcast: the key list") << appcast + QStringLiteral(" --key-list {list}") << "{list}";
    QTest::newRow("appcast: the private key") << appcast << "{key}";
    QTest::newRow("sign: the archive") << QStringLiteral("sign --private-key {key} {archive}") << "{archive}";
}

// Without a writer the tool would wait in open() for ever; with one (32 MiB of zeros, then it
// ends), it would read whatever comes. Either way it says what the path is, and reads nothing.
void FileReadingTest::refusesAFifo()
{
    QFETCH(QString, command);
    QFETCH(QString, fifo);
    const QString path = m_paths.value(fifo);
    for (const bool withWriter : { false, true }) {
        QFile::remove(path);
        QVERIFY2(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0, qPrintable(path));
        QProcess writer;
        if (withWriter) {
            // It opens the FIFO itself (an open here would wait for a reader), and is killed below
            // whatever it did by then.
            writer.start(QStringLiteral("sh"),
                { QStringLiteral("-c"), QStringLiteral("exec head -c 33554432 /dev/zero > \"$0\""), path });
            QVERIFY(writer.waitForStarted());
        }
        const ProgramRun refused = run(commandLine(command), 10000);
        writer.kill();
        writer.waitForFinished(5000);
        QVERIFY2(
            refused.exitCode == 1, qPrintable(QStringLiteral("%1 writer: %2").arg(withWriter).arg(refused.errors)));
        QVERIFY2(refused.errors.contains(path) && refused.errors.contains(QLatin1String("not a regular file")),
            qPrintable(refused.errors));
    }
}

void FileReadingTest::refusesMoreThanItsReaderTakes_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file"); // the placeholder whose file is grown
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("refusal");
    // Metadata of a component with a comment of 5 MiB: well-formed, and no metainfo.
    QTest::newRow("metainfo: the metadata")
        << QStringLiteral("metainfo --appcast {feed} --archives {archives} --public-key {public} {metainfo}")
        << "{metainfo}" << qint64(5 * 1024 * 1024) << "is larger than 4 MiB, the most a metainfo file may be";
    // Installations fetch no more than 1 MiB of linked notes: a hash of more fixes what none shows.
    QTest::newRow("appcast: linked release notes")
        << QStringLiteral("appcast --private-key {key} --appcast {feed} --release-version 1.1.0 --url "
                          "https://updates.example.org/app-1.1.0.tar.gz --notes-link https://example.org/notes.html "
                          "--notes-link-file {notes} {next}")
        << "{notes}" << qint64(1024 * 1024 + 1) << "is larger than 1 MiB, the most a linked release notes document";
}

void FileReadingTest::refusesMoreThanItsReaderTakes()
{
    QFETCH(QString, command);
    QFETCH(QString, file);
    QFETCH(qint64, size);
    QFETCH(QString, refusal);
    const QString path = m_paths.value(file);
    QFile grown(path);
    QVERIFY(grown.open(QIODevice::ReadWrite));
    QByteArray bytes = grown.readAll();
    // Inside the document where it has an end tag, so that it stays well-formed.
    const qsizetype end = bytes.lastIndexOf("</");
    const QByteArray padding = "<!--" + QByteArray(size - bytes.size() - 7, 'x') + "-->";
    bytes.insert(end < 0 ? bytes.size() : end, padding);
    QVERIFY(grown.resize(0) && grown.write(bytes) == bytes.size());
    grown.close();
    const QByteArray feed = read(m_paths.value(QStringLiteral("{feed}")));
    const QByteArray metainfo = read(m_paths.value(QStringLiteral("{metainfo}")));
    const ProgramRun refused = run(commandLine(command));
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.errors.contains(path) && refused.errors.contains(refusal), qPrintable(refused.errors));
    QCOMPARE(read(m_paths.value(QStringLiteral("{feed}"))), feed);
    QCOMPARE(read(m_paths.value(QStringLiteral("{metainfo}"))), metainfo);
}

QTEST_GUILESS_MAIN(FileReadingTest)
#include "tst_filereading.moc"
