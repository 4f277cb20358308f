/*
 * Replaces files in temporary folders through FileReplacement and reads back what a program would
 * find under the name before, during and after. Each replacement lives in a scope of its own:
 * write() gathers content, commit() puts it in place, and leaving the scope without a commit has
 * to drop it. Two tests expect the constructor itself to throw, so that a refused target is never
 * written to.
 */
#include "FileReplacement.h"
#include "UpdateException.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <windows.h>

// Writing a file whole as Windows does it: the new content replaces the old in one step once
// committed, nothing changes without the commit, nothing is left beside the file, and no link or
// junction is written through.
class FileReplacementTest : public QObject
{
    Q_OBJECT

private slots:
    void replacesTheFileWhenCommitted();
    void leavesTheOldContentUncommitted();
    void refusesAnExistingFileWhereAskedTo();
    void refusesAFolderThatIsALink();
};

namespace {

// An unreadable file gives a text that no test writes, so it cannot pass for an empty one.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// A failed check in here marks the test as failed but returns from this helper alone; the caller
// goes on.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

} // namespace

void FileReplacementTest::replacesTheFileWhenCommitted()
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("feed.xml"));
    writeFile(target, "the old feed");
    {
        FileReplacement replacement(target);
        replacement.write("the new ");
        // Two writes show that the parts are joined in order and that neither of them reaches the
        // target before commit().
        replacement.write("feed");
        QCOMPARE(contentOf(target), QByteArray("the old feed"));
        replacement.commit();
    }
    QCOMPARE(contentOf(target), QByteArray("the new feed"));
    // The listing includes hidden and system files, so a temporary file left beside the target
    // would show up whatever its attributes.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList { "feed.xml" });
}

// Ending the scope with half the content written stands for an error between the first write and
// the commit.
void FileReplacementTest::leavesTheOldContentUncommitted()
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("settings.ini"));
    writeFile(target, "the old settings");
    {
        FileReplacement replacement(target);
        replacement.write("half of the new");
    }
    QCOMPARE(contentOf(target), QByteArray("the old settings"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList { "settings.ini" });
}

void FileReplacementTest::refusesAnExistingFileWhereAskedTo()
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("record"));
    writeFile(target, "someone's record");
    // The refusal comes from the constructor, before there is an object to write to.
    QVERIFY_THROWS_EXCEPTION(UpdateException, FileReplacement(target, 0644, FileReplacement::Existing::Refuse));
    QCOMPARE(contentOf(target), QByteArray("someone's record"));
    const QString fresh = folder.filePath(QStringLiteral("fresh"));
    {
        // The same mode has to let a new name through, or a constructor that refuses everything
        // would pass the check above.
        FileReplacement replacement(fresh, 0644, FileReplacement::Existing::Refuse);
        replacement.write("made here");
        replacement.commit();
    }
    QCOMPARE(contentOf(fresh), QByteArray("made here"));
}

void FileReplacementTest::refusesAFolderThatIsALink()
{
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    const QString link = QDir::toNativeSeparators(folder.filePath(QStringLiteral("cache")));
    const BOOLEAN made = CreateSymbolicLinkW(reinterpret_cast<LPCWSTR>(link.utf16()),
        reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(elsewhere.path()).utf16()),
        SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    // The attribute is read back because a reported success is not enough to know that a link
    // exists. The test is skipped without one, since the write would then go nowhere near a linked
    // folder.
    if (!made || !(GetFileAttributesW(reinterpret_cast<LPCWSTR>(link.utf16())) & FILE_ATTRIBUTE_REPARSE_POINT))
        QSKIP("No folder link could be made here (Wine's CreateSymbolicLinkW reports success and makes none): "
              "that a write through a linked folder is refused is shown only on Windows");
    QVERIFY_THROWS_EXCEPTION(UpdateException, FileReplacement(folder.filePath(QStringLiteral("cache/feed.xml"))));
    // Looks behind the link: a refusal that came after a temporary file had been made there would
    // leave it to be found.
    QVERIFY(QDir(elsewhere.path()).isEmpty());
}

QTEST_GUILESS_MAIN(FileReplacementTest)
#include "tst_filereplacement.moc"
