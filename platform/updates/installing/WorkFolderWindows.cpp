#include "FileReplacement.h"
#include "UpdateException.h"
#include "WindowsHandles.h"
#include "WorkFolder.h"

#include <aclapi.h>
#include <algorithm>
#include <cctype>
#include <memory>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <sddl.h>

// On Windows: the folder is made with a protected access list that grants this user alone (no
// entry inherited from the parent), so nothing inside it changes but by this user. Its marker
// file stays open and locked (LockFileEx) while the install lives: the lock tells a clean-up it
// is live, and Windows renames no folder that holds an open file. Removal lists and removes by
// name inside that folder, and takes a link or junction away itself, never following it.
namespace {

constexpr int kDeepestRemoval = 256;

// This user's SID, as text for an access list and as bytes for comparing owners.
struct UserSid
{
    QByteArray bytes;
    QString text;
};

const UserSid &thisUser()
{
    static const UserSid user = [] {
        UserSid found;
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return found;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        QByteArray buffer(qsizetype(size), Qt::Uninitialized);
        if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
            const PSID sid = reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid;
            found.bytes = QByteArray(static_cast<const char *>(sid), qsizetype(GetLengthSid(sid)));
            LPWSTR text = nullptr;
            if (ConvertSidToStringSidW(sid, &text))
                found.text = QString::fromWCharArray(text);
            LocalFree(text);
        }
        CloseHandle(token);
        return found;
    }();
    return user;
}

bool isThisUsersOwn(HANDLE handle)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const bool own = GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                         nullptr, &descriptor)
            == ERROR_SUCCESS
        && owner && !thisUser().bytes.isEmpty() && EqualSid(owner, const_cast<char *>(thisUser().bytes.constData()));
    LocalFree(descriptor);
    return own;
}

[[noreturn]] void failToPrepare(const QString &where, const QString &why)
{
    throw UpdateException(QCoreApplication::translate("UpdateInstall", "The update could not be prepared in %1: %2")
                              .arg(QDir::toNativeSeparators(where), why));
}

QString nativePath(const QString &folder, const QString &name)
{
    return QDir::toNativeSeparators(folder + QLatin1Char('\\') + name);
}

// Empties `folder`, all but `keep`; a link or junction inside is removed, never entered.
bool removeContents(const QString &folder, int depth, const QString &keep = {})
{
    WIN32_FIND_DATAW entry;
    const HANDLE listing = FindFirstFileW(widePath(nativePath(folder, QStringLiteral("*"))), &entry);
    if (listing == INVALID_HANDLE_VALUE)
        return false;
    bool removedAll = true;
    do {
        const QString name = QString::fromWCharArray(entry.cFileName);
        if (name == u"." || name == u".." || name == keep)
            continue;
        const QString path = nativePath(folder, name);
        const DWORD attributes = entry.dwFileAttributes;
        const bool isFolder = attributes & FILE_ATTRIBUTE_DIRECTORY;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            // A folder link or junction goes as a folder, a file link as a file: the link itself.
            removedAll = (isFolder ? RemoveDirectoryW(widePath(path)) : DeleteFileW(widePath(path))) && removedAll;
            continue;
        }
        if (attributes & FILE_ATTRIBUTE_READONLY)
            SetFileAttributesW(widePath(path), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
        if (isFolder && depth < kDeepestRemoval) {
            removeContents(path, depth + 1);
            removedAll = RemoveDirectoryW(widePath(path)) && removedAll;
        } else {
            removedAll = DeleteFileW(widePath(path)) && removedAll;
        }
    } while (FindNextFileW(listing, &entry));
    FindClose(listing);
    return removedAll;
}

// Empties the folder, and only once all else is gone takes its marker (closed first) and the
// folder itself, so a folder that could not be emptied stays marked for the next clean-up.
void removeWorkFolder(const QString &path, FileDescriptor &marker)
{
    if (!removeContents(path, 0, QString::fromLatin1(WorkFolder::kMarkerName)))
        return;
    marker.reset();
    DeleteFileW(widePath(nativePath(path, QString::fromLatin1(WorkFolder::kMarkerName))));
    RemoveDirectoryW(widePath(QDir::toNativeSeparators(path)));
}

// The marker of the folder at `path`, open and locked: none where the folder is a link or
// junction, not this user's, unmarked, or locked by a live install.
FileDescriptor lockMarker(const QString &path)
{
    const FileDescriptor folder = adoptHandle(openWithoutFollowing(path, READ_CONTROL | FILE_READ_ATTRIBUTES));
    if (!folder.isValid() || isReparsePoint(handleOf(folder)) || !isThisUsersOwn(handleOf(folder)))
        return {};
    FileDescriptor marker
        = adoptHandle(openWithoutFollowing(QDir(path).filePath(QString::fromLatin1(WorkFolder::kMarkerName)),
            GENERIC_READ | GENERIC_WRITE | READ_CONTROL));
    OVERLAPPED whole = {};
    if (!marker.isValid() || isReparsePoint(handleOf(marker)) || !isThisUsersOwn(handleOf(marker))
        || !LockFileEx(
            handleOf(marker), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
        return {};
    return marker;
}

bool carries(const QString &folder, const char *name)
{
    const FileDescriptor file = adoptHandle(
        openWithoutFollowing(QDir(folder).filePath(QString::fromLatin1(name)), FILE_READ_ATTRIBUTES | READ_CONTROL));
    return file.isValid() && !isReparsePoint(handleOf(file)) && isThisUsersOwn(handleOf(file));
}

// Calls `abandoned` for each work folder in `parent` named with `prefix` that is a real folder of
// this user's, marked, and not locked by a live install: locked now, for as long as the call, or
// for as long as `abandoned` keeps the marker it may take.
template <typename Abandoned> void forEachAbandoned(const QString &parent, const QString &prefix, Abandoned abandoned)
{
    QStringList candidates;
    WIN32_FIND_DATAW entry;
    const HANDLE listing = FindFirstFileW(widePath(nativePath(parent, prefix + QStringLiteral("*"))), &entry);
    if (listing == INVALID_HANDLE_VALUE)
        return;
    do {
        // The prefix and six letters or digits, no more, as made below.
        const QString name = QString::fromWCharArray(entry.cFileName);
        if (name.size() == prefix.size() + 6 && name.startsWith(prefix)
            && std::all_of(
                name.end() - 6, name.end(), [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; }))
            candidates.append(name);
    } while (FindNextFileW(listing, &entry));
    FindClose(listing);
    for (const QString &name : std::as_const(candidates)) {
        const QString path = QDir(parent).filePath(name);
        if (FileDescriptor marker = lockMarker(path); marker.isValid())
            abandoned(path, marker);
    }
}

} // namespace

WorkFolder::WorkFolder(const QString &parent, const QString &prefix)
{
    const UserSid &user = thisUser();
    if (user.text.isEmpty())
        failToPrepare(parent, lastErrorText());
    // This user alone, full control, for the folder and all made inside it; nothing inherited.
    const QString accessList = QStringLiteral("D:P(A;OICI;FA;;;%1)").arg(user.text);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            widePath(accessList), SDDL_REVISION_1, &descriptor, nullptr))
        failToPrepare(parent, lastErrorText());
    SECURITY_ATTRIBUTES security = { sizeof security, descriptor, FALSE };
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    bool made = false;
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 100 && !made; ++attempt) {
        QString name = prefix;
        for (int letter = 0; letter < 6; ++letter)
            name += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))]);
        m_path = QDir(parent).filePath(name);
        made = CreateDirectoryW(widePath(QDir::toNativeSeparators(m_path)), &security);
        error = made ? ERROR_SUCCESS : GetLastError();
        if (!made && error != ERROR_ALREADY_EXISTS)
            break;
    }
    LocalFree(descriptor);
    if (!made) {
        SetLastError(error);
        failToPrepare(parent, lastErrorText());
    }
    // Locked as it is made, so a clean-up never sees a marked folder that is not locked while its
    // install lives.
    m_folder = adoptHandle(openWithoutFollowing(QDir(m_path).filePath(QString::fromLatin1(kMarkerName)),
        GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL));
    OVERLAPPED whole = {};
    if (!m_folder.isValid()
        || !LockFileEx(
            handleOf(m_folder), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        const QString why = lastErrorText();
        m_folder.reset();
        DeleteFileW(widePath(nativePath(m_path, QString::fromLatin1(kMarkerName))));
        RemoveDirectoryW(widePath(QDir::toNativeSeparators(m_path)));
        failToPrepare(m_path, why);
    }
}

WorkFolder::~WorkFolder()
{
    if (!m_folder.isValid() || m_leftInPlace)
        return;
    removeWorkFolder(m_path, m_folder);
}

QString WorkFolder::filePath(const QString &name) const
{
    return QDir(m_path).filePath(name);
}

void WorkFolder::removeAbandoned(const QString &parent, const QString &prefix, bool keptToo)
{
    forEachAbandoned(parent, prefix, [keptToo](const QString &path, FileDescriptor &marker) {
        if (keptToo || !carries(path, kKeptName))
            removeWorkFolder(path, marker);
    });
}

std::vector<std::unique_ptr<WorkFolder>> WorkFolder::takeKept(const QString &parent, const QString &prefix)
{
    std::vector<std::unique_ptr<WorkFolder>> kept;
    forEachAbandoned(parent, prefix, [&](const QString &path, FileDescriptor &marker) {
        if (carries(path, kKeptName))
            kept.push_back(std::unique_ptr<WorkFolder>(new WorkFolder(path, std::move(marker))));
    });
    return kept;
}

WorkFolder::WorkFolder(QString path, FileDescriptor folder)
    : m_path(std::move(path))
    , m_folder(std::move(folder))
{
}

void WorkFolder::keep(const QByteArray &record)
{
    // Whole or not at all: a record cut short is not one, and the folder stays a left-over.
    FileReplacement file(filePath(QString::fromLatin1(kKeptName)), 0600);
    file.write(record);
    file.commit();
}

QByteArray WorkFolder::keptRecord() const
{
    FileDescriptor file
        = adoptHandle(openWithoutFollowing(filePath(QString::fromLatin1(kKeptName)), GENERIC_READ | READ_CONTROL));
    QFile record;
    if (!file.isValid() || isReparsePoint(handleOf(file)) || !isThisUsersOwn(handleOf(file))
        || !record.open(file.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return {};
    file.release(); // the QFile closes it
    return record.read(64 * 1024 * 1024);
}
