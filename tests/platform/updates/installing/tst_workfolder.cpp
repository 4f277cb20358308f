/*
 * Puts work folders on a real disk and checks who may open one, what remains when its object goes,
 * and which folders a later clean-up or run may take. Each test makes its own temporary parent, so
 * the tests share nothing but the name prefix. Most of them end the folder's object with an inner
 * scope: its destructor removes the folder, unless leaveInPlace() was called first. The path is
 * copied out beforehand, so the disk can still be checked once the object is gone.
 */
#include "WorkFolder.h"

#include <aclapi.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sddl.h>
#include <windows.h>

// The work folder as Windows makes it: this user's alone, locked while its install lives, and
// removed whole, its left-overs by the next clean-up unless a live install holds them.
class WorkFolderTest : public QObject
{
    Q_OBJECT

private slots:
    void isThisUsersAlone();
    void goesWithItsObject();
    void cleanUpTakesOnlyAbandonedFolders();
    void keptFoldersStayForALaterRun();
    void aJunctionInsideIsRemovedNotFollowed();
};

namespace {

// The clean-up test gives this prefix to a folder of its own making too, so a clean-up that
// matched by name alone would fail there.
const QString kPrefix = QStringLiteral(".solvane-test-");

// The folder holding the file must exist already, as QFile makes none. A failed check returns from
// this helper only: the test is marked failed, but its next lines still run.
void writeFile(const QString &path, const QByteArray &content = "content")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

} // namespace

void WorkFolderTest::isThisUsersAlone()
{
    QTemporaryDir parent;
    const WorkFolder folder(parent.path(), kPrefix);
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    QCOMPARE(GetNamedSecurityInfoW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(folder.path()).utf16()),
                 SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &access, nullptr, &descriptor),
        DWORD(ERROR_SUCCESS));
    // The access list points into this block, so the block must live until the last check. Owning
    // it here also frees it when a failed check returns early.
    const std::unique_ptr<void, decltype(&LocalFree)> owned(descriptor, &LocalFree);
    LPWSTR text = nullptr;
    QVERIFY(ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr));
    const QString described = QString::fromWCharArray(text);
    LocalFree(text);
    HANDLE token = nullptr;
    QVERIFY(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    char user[256];
    DWORD size = sizeof user;
    QVERIFY(GetTokenInformation(token, TokenUser, user, size, &size));
    CloseHandle(token);
    // The SID lies inside the user buffer, so it stays valid after the token is closed, but only
    // as long as that buffer.
    const PSID thisUser = reinterpret_cast<TOKEN_USER *>(user)->User.Sid;
    // Every entry allows, and only this user (or the system itself, which Wine adds): no other
    // user, no group, no one else.
    QVERIFY(access);
    // A null list would let everyone in, hence the check above. An empty list lets no one in and
    // would pass the loop unnoticed, so one entry for this user is demanded as well.
    bool grantsThisUser = false;
    for (DWORD index = 0; index < access->AceCount; ++index) {
        void *entry = nullptr;
        QVERIFY(GetAce(access, index, &entry));
        QVERIFY2(static_cast<ACE_HEADER *>(entry)->AceType == ACCESS_ALLOWED_ACE_TYPE, qPrintable(described));
        // SidStart is the first part of a SID stored within the entry itself. Reading it this way
        // relies on the type check just above, since other entry types may be laid out
        // differently.
        const PSID sid = &static_cast<ACCESS_ALLOWED_ACE *>(entry)->SidStart;
        grantsThisUser = grantsThisUser || EqualSid(sid, thisUser);
        QVERIFY2(EqualSid(sid, thisUser) || IsWellKnownSid(sid, WinLocalSystemSid), qPrintable(described));
    }
    QVERIFY2(grantsThisUser, qPrintable(described));
    // Nothing inherited from the parent.
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    QVERIFY(GetSecurityDescriptorControl(descriptor, &control, &revision));
    // Both conditions are needed to skip: on Windows an unprotected list goes on to the check
    // below and fails.
    if (!(control & SE_DACL_PROTECTED) && GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        QSKIP("Wine keeps no access list of a folder's own; it shows one made from the folder's Unix mode "
              "(this user's alone, as checked above), so that nothing is inherited is shown only on Windows");
    QVERIFY2(control & SE_DACL_PROTECTED, qPrintable(described));
}

void WorkFolderTest::goesWithItsObject()
{
    QTemporaryDir parent;
    QString path;
    {
        const WorkFolder folder(parent.path(), kPrefix);
        path = folder.path();
        QVERIFY(QDir(path).mkpath(QStringLiteral("unpacked/bin")));
        writeFile(folder.filePath(QStringLiteral("unpacked/bin/solvane-demo.exe")));
        // Windows refuses a plain delete of a read-only file, so removal has to cope with that as
        // well as with nested folders.
        QVERIFY(SetFileAttributesW(
            reinterpret_cast<LPCWSTR>(
                QDir::toNativeSeparators(folder.filePath(QStringLiteral("unpacked/bin/solvane-demo.exe"))).utf16()),
            FILE_ATTRIBUTE_READONLY));
    }
    QVERIFY(!QFileInfo::exists(path));
}

void WorkFolderTest::cleanUpTakesOnlyAbandonedFolders()
{
    QTemporaryDir parent;
    const WorkFolder live(parent.path(), kPrefix);
    QString abandoned;
    {
        WorkFolder killed(parent.path(), kPrefix);
        abandoned = killed.path();
        writeFile(killed.filePath(QStringLiteral("download")));
        killed.leaveInPlace(); // as a killed install leaves it: there, and no longer locked
    }
    // Named as work folders are, but not made by the facility: no marker.
    const QString foreign = parent.filePath(kPrefix + QStringLiteral("abcdef"));
    QVERIFY(QDir().mkpath(foreign));
    // Shows that the folder outlived its object, so its absence below is the work of the clean-up.
    QVERIFY(QFileInfo::exists(abandoned));

    WorkFolder::removeAbandoned(parent.path(), kPrefix);
    QVERIFY(!QFileInfo::exists(abandoned));
    QVERIFY(QFileInfo::exists(live.path()));
    QVERIFY(QFileInfo::exists(foreign));
}

void WorkFolderTest::keptFoldersStayForALaterRun()
{
    QTemporaryDir parent;
    QString kept;
    {
        WorkFolder staged(parent.path(), kPrefix);
        kept = staged.path();
        staged.keep("{\"version\":\"1.1.0\"}");
        QCOMPARE(staged.keptRecord(), QByteArray("{\"version\":\"1.1.0\"}"));
        staged.leaveInPlace();
    }
    // No object holds the folder now, just as with the abandoned one in the test before; the
    // record given to keep() is what spares it.
    WorkFolder::removeAbandoned(parent.path(), kPrefix);
    QVERIFY(QFileInfo::exists(kept));
    {
        const std::vector<std::unique_ptr<WorkFolder>> taken = WorkFolder::takeKept(parent.path(), kPrefix);
        // A mismatch ends the test here, so front() is never called on an empty vector.
        QCOMPARE(taken.size(), size_t(1));
        QCOMPARE(taken.front()->path(), kept);
        QCOMPARE(taken.front()->keptRecord(), QByteArray("{\"version\":\"1.1.0\"}"));
        // Held by this run now: another clean-up leaves it.
        WorkFolder::removeAbandoned(parent.path(), kPrefix, true);
        QVERIFY(QFileInfo::exists(kept));
    }
    // The vector owned the folder, and leaveInPlace() was not called on it this time, so it went
    // with the scope.
    QVERIFY(!QFileInfo::exists(kept));
}

void WorkFolderTest::aJunctionInsideIsRemovedNotFollowed()
{
    QTemporaryDir parent;
    QTemporaryDir elsewhere;
    // This folder is declared outside the inner scope, so it outlasts the work folder and its file
    // can be looked for afterwards.
    writeFile(QDir(elsewhere.path()).filePath(QStringLiteral("precious")));
    QString path;
    {
        const WorkFolder folder(parent.path(), kPrefix);
        path = folder.path();
        const QString link = QDir::toNativeSeparators(folder.filePath(QStringLiteral("link")));
        const BOOLEAN made = CreateSymbolicLinkW(reinterpret_cast<LPCWSTR>(link.utf16()),
            reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(elsewhere.path()).utf16()),
            SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
        if (!made || !(GetFileAttributesW(reinterpret_cast<LPCWSTR>(link.utf16())) & FILE_ATTRIBUTE_REPARSE_POINT))
            QSKIP("No folder link could be made here (Wine's CreateSymbolicLinkW reports success and makes none): "
                  "that a link inside is removed, never followed, is shown only on Windows");
    }
    QVERIFY(!QFileInfo::exists(path));
    // A removal that went through the link would have deleted this file.
    QVERIFY(QFileInfo::exists(QDir(elsewhere.path()).filePath(QStringLiteral("precious"))));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(WorkFolderTest)
#include "tst_workfolder.moc"
