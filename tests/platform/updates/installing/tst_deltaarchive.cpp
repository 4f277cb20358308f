/*
 * Makes a delta from two generated release archives before each test, rebuilds the new release
 * from it onto the unpacked old one, and checks the result. init() leaves the archives, the delta
 * and the installed folder in one temporary folder, and the tests reach them through the member
 * paths. The good case reads the delta's plan, rebuilds, and compares with the new archive
 * unpacked. The refusal case changes one thing first, either in the installed folder or in the
 * delta written back under its own name, and then expects an UpdateException whose message holds a
 * given fragment.
 */
#include "ArchiveExtraction.h"
#include "DeltaArchive.h"
#include "ReleaseFixture.h"
#include "UpdateException.h"

#include <archive.h>
#include <archive_entry.h>
#include <functional>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

// Delta updates made from two real release archives and rebuilt onto a real installed folder:
// the result is the new release, file for file, or the delta is refused and nothing of it is used.
class DeltaArchiveTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void rebuildsTheNewRelease();
    void anyMismatchRefusesTheDelta_data();
    void anyMismatchRefusesTheDelta();

private:
    // Writes a file into the test's folder and returns its full path. A file already there under
    // that name is replaced.
    QString write(const QString &name, const QByteArray &content) const;
    QString unpacked(const QString &archive, const QString &name) const;
    // The delta's parts, changed by `change`, written back.
    void rewriteDelta(const std::function<void(QList<ArchiveEntry> &)> &change) const;

    // Holds the files behind all the paths below. Assigning a new folder in init() deletes the one
    // of the test or row before, so no fault carries over into the next.
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_oldArchive;
    QString m_newArchive;
    QString m_delta;
    QString m_installed;
};

// The two releases differ in one way of each kind: a file unchanged, one renamed, one removed, one
// added, and one large file changed in a few bytes. The tests look these entries up by path, so a
// path changed here must change there too.
void DeltaArchiveTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QByteArray library(256 * 1024, Qt::Uninitialized);
    // The fixed seed gives the same noise on each run. Noise hardly compresses, so the new archive
    // stays about as large as the library, which gives the size comparison in
    // rebuildsTheNewRelease() its meaning.
    QRandomGenerator generator(7);
    // fillRange() counts in 32-bit words: 262144 bytes / 4 = 65536 words, which fill the buffer
    // exactly. A size that is not a multiple of 4 would leave its last bytes uninitialized.
    generator.fillRange(reinterpret_cast<quint32 *>(library.data()), library.size() / 4);
    QList<ArchiveEntry> older = applicationFolder(QStringLiteral("1.0.0"));
    older += { { QStringLiteral("lib"), {}, ArchiveEntry::Directory, {}, 0755 },
        { QStringLiteral("lib/libbig.so.1"), library, ArchiveEntry::File, {}, 0755 },
        { QStringLiteral("lib/libbig.so"), {}, ArchiveEntry::Symlink, QStringLiteral("libbig.so.1") },
        { QStringLiteral("share/same.txt"), "the same in both" },
        { QStringLiteral("share/old-name.txt"), "moved, not changed" },
        { QStringLiteral("share/removed.txt"), "gone in 1.1.0" } };
    // Five bytes replace five, so the size stays 262144 and the content alone differs. The copy
    // already put into the older list is not affected, since a QByteArray detaches when it is
    // written to.
    library.replace(1000, 5, "1.1.0");
    QList<ArchiveEntry> newer = applicationFolder(QStringLiteral("1.1.0"));
    newer += { { QStringLiteral("lib"), {}, ArchiveEntry::Directory, {}, 0755 },
        { QStringLiteral("lib/libbig.so.1"), library, ArchiveEntry::File, {}, 0755 },
        { QStringLiteral("lib/libbig.so"), {}, ArchiveEntry::Symlink, QStringLiteral("libbig.so.1") },
        { QStringLiteral("share/same.txt"), "the same in both" },
        { QStringLiteral("share/new-name.txt"), "moved, not changed" },
        { QStringLiteral("share/added.txt"), "new in 1.1.0" } };
    m_oldArchive = write(QStringLiteral("old.tar.gz"), makeTarGz(older));
    m_newArchive = write(QStringLiteral("new.tar.gz"), makeTarGz(newer));
    m_delta = m_folder->filePath(QStringLiteral("update.delta"));
    writeDelta(m_oldArchive, m_newArchive, m_delta);
    // Unpacked from the same archive the delta was made from, so the installed files match what
    // the delta expects until a test changes one.
    m_installed = unpacked(m_oldArchive, QStringLiteral("installed"));
}

// Ends the process on failure instead of using QVERIFY, whose bare return does not compile in a
// function that returns a value. The file is closed by the time the caller has the path, so its
// content can be read by name at once.
QString DeltaArchiveTest::write(const QString &name, const QByteArray &content) const
{
    QFile file(m_folder->filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    return file.fileName();
}

QString DeltaArchiveTest::unpacked(const QString &archive, const QString &name) const
{
    const QString folder = m_folder->filePath(name);
    QDir().mkpath(folder);
    extractArchiveSecurely(archive, folder);
    return folder;
}

// Reads all parts into memory, lets the callback edit, remove or reorder them, and packs them
// again in the order the list then has. Only path and content are carried over; the other fields
// of an entry take their defaults.
void DeltaArchiveTest::rewriteDelta(const std::function<void(QList<ArchiveEntry> &)> &change) const
{
    std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), archive_read_free);
    // The tar format alone is enabled and no decompression filter, so what is read here has to be
    // a bare tar, as writeDelta() left it.
    archive_read_support_format_tar(reader.get());
    archive_read_open_filename(reader.get(), QFile::encodeName(m_delta).constData(), 65536);
    QList<ArchiveEntry> parts;
    archive_entry *entry = nullptr;
    while (archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
        // The buffer takes the size from the entry's header, so each part is read whole in one
        // call.
        QByteArray content(qsizetype(archive_entry_size(entry)), Qt::Uninitialized);
        archive_read_data(reader.get(), content.data(), size_t(content.size()));
        parts.append({ QString::fromUtf8(archive_entry_pathname(entry)), content });
    }
    change(parts);
    // The name is the one init() gave the delta, so m_delta now leads to the changed file.
    write(QStringLiteral("update.delta"), makeTarGz(parts));
}

void DeltaArchiveTest::rebuildsTheNewRelease()
{
    // The plan is checked before anything is rebuilt, to show that each file travels in the
    // cheapest way. A delta that carried all files whole would give the same folder and pass the
    // digest comparison further down.
    const DeltaPlan plan = readDeltaPlan(m_delta);
    QCOMPARE(plan.fromVersion, QStringLiteral("1.0.0"));
    QCOMPARE(plan.toVersion, QStringLiteral("1.1.0"));
    QHash<QString, DeltaEntry> byPath;
    for (const DeltaEntry &entry : plan.entries)
        byPath.insert(entry.path, entry);
    QCOMPARE(byPath.value(QStringLiteral("share/same.txt")).source, DeltaEntry::Reuse);
    // The renamed file is found by its content: it is reused under its new path, and the reference
    // names the old path to take it from.
    QCOMPARE(byPath.value(QStringLiteral("share/new-name.txt")).source, DeltaEntry::Reuse);
    QCOMPARE(byPath.value(QStringLiteral("share/new-name.txt")).reference, QStringLiteral("share/old-name.txt"));
    QCOMPARE(byPath.value(QStringLiteral("lib/libbig.so.1")).source, DeltaEntry::Patch);
    QCOMPARE(byPath.value(QStringLiteral("share/added.txt")).source, DeltaEntry::New);
    // A removed file has no entry. It needs no instruction to delete it, since the release is
    // rebuilt in a new folder that receives what the plan lists.
    QVERIFY(!byPath.contains(QStringLiteral("share/removed.txt")));
    // Five changed bytes in 256 KiB of noise travel as a small patch.
    QVERIFY2(QFileInfo(m_delta).size() < QFileInfo(m_newArchive).size() / 10,
        qPrintable(QStringLiteral("%1 against %2").arg(QFileInfo(m_delta).size()).arg(QFileInfo(m_newArchive).size())));

    const QString rebuilt = m_folder->filePath(QStringLiteral("rebuilt"));
    QDir().mkpath(rebuilt);
    rebuildFromDelta(m_delta, m_installed, rebuilt);
    // The reference is the new archive unpacked by the ordinary extraction, so both ways of
    // getting the release have to end in the same folder.
    QCOMPARE(folderDigest(rebuilt), folderDigest(unpacked(m_newArchive, QStringLiteral("expected"))));
    QCOMPARE(runProgram(QDir(rebuilt).filePath(QStringLiteral("solvane-demo"))), QStringLiteral("solvane-demo 1.1.0"));
}

// The first column selects the branch in the test that causes the fault; the second is a fragment
// of the message that must come out, so a refusal for some other reason fails the row.
void DeltaArchiveTest::anyMismatchRefusesTheDelta_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("expected");
    QTest::newRow("installed file changed") << "changed installed"
                                            << "is not the one the delta was made from";
    QTest::newRow("installed file missing") << "missing installed"
                                            << "is missing or not a plain file";
    QTest::newRow("installed file is a link") << "linked installed"
                                              << "is missing or not a plain file";
    // The file's path is all that is asked of the message here, so the row holds whether the patch
    // cannot be applied or its result has the wrong hash.
    QTest::newRow("patch damaged") << "damaged patch"
                                   << "lib/libbig.so.1";
    QTest::newRow("listed hash wrong") << "wrong hash"
                                       << "does not come out as the delta lists it";
    QTest::newRow("listed size too small") << "short size"
                                           << "comes out larger than its listed";
    QTest::newRow("a path that climbs out") << "climbing path"
                                            << "climbs out of the folder";
    QTest::newRow("a reference that climbs out") << "climbing reference"
                                                 << "climbs out of the folder";
    QTest::newRow("data missing") << "missing data"
                                  << "is missing";
    QTest::newRow("more than listed") << "extra data"
                                      << "holds more than its list says";
    QTest::newRow("a link out of the folder") << "link out"
                                              << "outside the application's folder";
    QTest::newRow("a link back in through the folder's own name") << "link through the name"
                                                                  << "leads outside the application's folder";
    // Sizes are whole numbers within the bounds, and what they add up to is checked as it grows.
    QTest::newRow("a size past any integer") << "size 1e300"
                                             << "has no size it could have";
    QTest::newRow("a size with a fraction") << "size 0.5"
                                            << "has no size it could have";
    // One size of 6e18 still fits a signed 64-bit integer, whose largest value is about 9.22e18,
    // but two make 1.2e19. The row passes only if the sum is checked and not just each size.
    QTest::newRow("sizes that add up past 2^63") << "size 6e18 each"
                                                 << "has no size it could have";
    // One file of 600 MiB is within the 1024 MiB limit; the second brings the total to 1200 MiB.
    QTest::newRow("sizes that add up past the limit") << "size 600 MiB each"
                                                      << "it makes more than 1024 MiB";
    QTest::newRow("list not first") << "list last"
                                    << "does not begin with its list of files";
    QTest::newRow("not a delta") << "garbage"
                                 << "The delta update cannot be used";
}

void DeltaArchiveTest::anyMismatchRefusesTheDelta()
{
    QFETCH(QString, fault);
    QFETCH(QString, expected);
    // Hands the edit the bytes of the plan, which is the delta's first part. The other parts are
    // written back as they were.
    const auto editPlan = [this](const std::function<void(QByteArray &)> &edit) {
        rewriteDelta([&edit](QList<ArchiveEntry> &parts) { edit(parts[0].content); });
    };
    const QString big = QDir(m_installed).filePath(QStringLiteral("lib/libbig.so.1"));
    const QString same = QDir(m_installed).filePath(QStringLiteral("share/same.txt"));
    if (fault == u"changed installed") {
        // ReadWrite does not truncate, so one byte at offset 10 changes and the size stays 262144.
        // The size alone cannot give this fault away; the content has to be compared.
        QFile file(big);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(10);
        file.write("x");
    } else if (fault == u"missing installed") {
        QVERIFY(QFile::remove(same));
    } else if (fault == u"linked installed") {
        QVERIFY(QFile::remove(same));
        // Opening the path would follow the link and succeed wherever the target exists, so the
        // refusal depends on looking at the name itself.
        QVERIFY(QFile::link(QStringLiteral("/etc/hostname"), same));
    } else if (fault == u"damaged patch") {
        // Flips bits in the middle of each blob larger than 40 bytes. XOR with 0x55 changes any
        // byte value, so the damage cannot turn out to be none.
        rewriteDelta([](QList<ArchiveEntry> &parts) {
            for (ArchiveEntry &part : parts) {
                if (part.path.startsWith(u"blobs/") && part.content.size() > 40)
                    part.content[part.content.size() / 2] = char(part.content[part.content.size() / 2] ^ 0x55);
            }
        });
    } else if (fault == u"wrong hash") {
        editPlan([](QByteArray &plan) {
            // The search starts at the file's path, so it finds the hash that follows it and not
            // an earlier entry's. The 10 skips the characters of "sha256":" and lands on the first
            // digit, which is swapped for another valid hex digit, so the plan stays well-formed.
            const qsizetype at = plan.indexOf("\"sha256\":\"", plan.indexOf("share/added.txt")) + 10;
            plan[at] = plan[at] == '0' ? '1' : '0';
        });
    } else if (fault == u"short size") {
        editPlan([](QByteArray &plan) {
            // The 7 skips the characters of "size": and lands on the number. With 262144 there,
            // the insert makes it 1262144, and removing the six digits after the first leaves 1.
            const qsizetype at = plan.indexOf("\"size\":", plan.indexOf("lib/libbig.so.1")) + 7;
            plan.insert(at, "1");
            plan.remove(at + 1, QByteArray::number(256 * 1024).size());
        });
    } else if (fault == u"climbing path") {
        editPlan([](QByteArray &plan) { plan.replace("share/added.txt", "../added.txt"); });
    } else if (fault == u"climbing reference") {
        editPlan(
            [](QByteArray &plan) { plan.replace("\"reference\":\"share/same.txt\"", "\"reference\":\"../../x\""); });
    } else if (fault == u"missing data") {
        // The plan still refers to the part that is gone from the end.
        rewriteDelta([](QList<ArchiveEntry> &parts) { parts.removeLast(); });
    } else if (fault == u"extra data") {
        // No entry of the plan knows this blob, so the delta holds a part too many.
        rewriteDelta([](QList<ArchiveEntry> &parts) { parts.append({ QStringLiteral("blobs/999"), "x" }); });
    } else if (fault == u"link out") {
        editPlan([](QByteArray &plan) { plan.replace("\"target\":\"libbig.so.1\"", "\"target\":\"../../../../..\""); });
    } else if (fault == u"link through the name") {
        editPlan([](QByteArray &plan) {
            // From lib/ the target goes up to the folder that holds "rebuilt" and back in through
            // that name. It reaches the right file as long as the folder has this name, and would
            // break or lead elsewhere once it is renamed. The name must match the folder made
            // below.
            plan.replace("\"target\":\"libbig.so.1\"", "\"target\":\"../../rebuilt/lib/libbig.so.1\"");
        });
    } else if (fault.startsWith(u"size")) {
        // The last case is the 600 MiB row. "short size" does not begin with "size" and has its
        // own branch above.
        const double size = fault == u"size 1e300" ? 1e300
            : fault == u"size 0.5"                 ? 0.5
            : fault == u"size 6e18 each"           ? 6e18
                                                   : 600.0 * 1024 * 1024;
        // Parsed as JSON and not edited as text, because the size of each file entry changes and
        // 1e300 or 0.5 must be written as valid numbers.
        editPlan([size](QByteArray &plan) {
            QJsonObject root = QJsonDocument::fromJson(plan).object();
            QJsonArray entries = root.value(QLatin1String("entries")).toArray();
            for (qsizetype i = 0; i < entries.size(); ++i) {
                QJsonObject entry = entries[i].toObject();
                // Folders and links are left as they are, so the refusal comes from the size of a
                // file.
                if (entry.value(QLatin1String("kind")) != QLatin1String("file"))
                    continue;
                entry.insert(QStringLiteral("size"), size);
                // toObject() gave a copy, so the changed entry has to be put back into the array,
                // and the array into the root object.
                entries[i] = entry;
            }
            root.insert(QStringLiteral("entries"), entries);
            plan = QJsonDocument(root).toJson(QJsonDocument::Compact);
        });
    } else if (fault == u"list last") {
        // Nothing is lost or altered here; the plan just comes after the data it describes.
        rewriteDelta([](QList<ArchiveEntry> &parts) { parts.move(0, parts.size() - 1); });
    } else if (fault == u"garbage") {
        write(QStringLiteral("update.delta"), QByteArray(4096, 'g'));
    }
    const QString rebuilt = m_folder->filePath(QStringLiteral("rebuilt"));
    QDir().mkpath(rebuilt);
    // QFAIL returns from the test and does not throw, so the handler below sees refusals alone and
    // cannot take the failure for one.
    try {
        rebuildFromDelta(m_delta, m_installed, rebuilt);
        QFAIL("the delta was used");
    } catch (const UpdateException &error) {
        QVERIFY2(error.message().contains(expected), qPrintable(error.message()));
    }
}

QTEST_GUILESS_MAIN(DeltaArchiveTest)
#include "tst_deltaarchive.moc"
