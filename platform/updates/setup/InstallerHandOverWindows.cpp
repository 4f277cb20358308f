/*
 * Hands a downloaded installer to a separate waiter process and, at a later start, reports what
 * its exit code says. handOverToInstaller checks the item, downloads the package into a work
 * folder, holds it open, verifies it, and starts a copy of the waiter from that folder with the
 * handles and the command it needs. The later start learns the outcome from the two records in
 * that folder, which showInstallerOutcome finds by the folder's name prefix. Within one run,
 * waitingInstaller keeps the waiter that callOffWaitingInstaller may still end.
 */
#include "FeedClient.h"
#include "FolderExchange.h"
#include "Installer.h"
#include "InstallerExit.h"
#include "InstallerHandOver.h"
#include "InstallerPackage.h"
#include "InstallManifest.h"
#include "MsiScope.h"
#include "OffTheUiThread.h"
#include "SignatureCheck.h"
#include "UpdateException.h"
#include "UpdateLogging.h"
#include "UpdatePromptDriver.h"
#include "VersionComparison.h"
#include "WindowsHandles.h"
#include "WorkFolder.h"

#include <memory>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <utility>
#include <vector>

namespace {

// Used both to create the work folder and to find it again at a later start, so a changed prefix
// would leave the records of an earlier run unread.
const QString kWorkPrefix = QStringLiteral(".update-installer-");
const QString kWaiterName = QStringLiteral("solvane-installer-waiter.exe");
// In the work folder: what was handed over (written before the waiter starts) and its exit code
// (written by the waiter once the installer has run).
const QString kItemRecord = QStringLiteral("installer-item.json");
const QString kExitRecord = QStringLiteral("installer-exit");
// The exit code of a waiter called off before the quit (ERROR_CANCELLED).
constexpr UINT kCalledOff = 1223;

// Closes a Windows handle at the end of its scope. It can be neither copied nor moved, so one
// object closes each handle; startWaiter can still return one because the returned temporary is
// built directly in the caller's variable.
class OwnedHandle
{
public:
    explicit OwnedHandle(HANDLE handle = INVALID_HANDLE_VALUE)
        : m_handle(handle)
    {
    }
    ~OwnedHandle()
    {
        if (isValid())
            CloseHandle(m_handle);
    }
    OwnedHandle(const OwnedHandle &) = delete;
    OwnedHandle &operator=(const OwnedHandle &) = delete;
    HANDLE get() const { return m_handle; }
    // Both values mean no handle: CreateFileW reports failure with INVALID_HANDLE_VALUE, other
    // Windows calls with null.
    bool isValid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    // Gives the handle up to the caller, who closes it.
    HANDLE release() { return std::exchange(m_handle, INVALID_HANDLE_VALUE); }

private:
    HANDLE m_handle;
};

// Leaves the hand-over from any depth; handOverToInstaller catches the exception and turns it into
// the prompt's message. The text may be empty where the caller words the refusal itself, as it
// does for a per-machine package.
[[noreturn]] void refuse(const QString &why)
{
    throw UpdateException(why);
}

QString nativeOf(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The launcher at the installation's fixed path: the program's own name, one folder up.
QString launcherOf(const QString &installFolder)
{
    return QDir(installPlaceOf(installFolder).installation)
        .filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

// The program and arguments the waiter runs.
QStringList installerCommand(InstallerKind kind, const QString &package, const QString &log, const AppcastItem &item)
{
    // msiexec is named by its full path in the system directory, so no search path decides which
    // program runs. Only an MSI gets the silent switches and the log; a setup program gets just
    // the item's arguments, so whether it runs silently depends on them.
    if (kind == InstallerKind::Msi) {
        wchar_t system[MAX_PATH];
        const UINT length = GetSystemDirectoryW(system, MAX_PATH);
        const QString msiexec = QString::fromWCharArray(system, int(length)) + QStringLiteral("\\msiexec.exe");
        return { msiexec, QStringLiteral("/i"), nativeOf(package), QStringLiteral("/qn"), QStringLiteral("/norestart"),
            QStringLiteral("/l*v"), nativeOf(log) };
    }
    return QStringList { nativeOf(package) } + installerArgumentsOf(item);
}

// The waiter that waits for the quit to run an installer ("Install on Quit"), while this process
// may still call it off; null when none does. One at a time: a new one ends the one before.
HANDLE waitingInstaller = nullptr;

// Starts the waiter with the command line CommandLineToArgvW reads back as `arguments`; it
// inherits the two handles and nothing else. Returns the waiter's process handle.
OwnedHandle startWaiter(const QString &waiter, const QStringList &arguments, HANDLE application, HANDLE package)
{
    // Every argument is quoted, even an empty one, which becomes "" and so keeps its place among
    // the waiter's arguments.
    QString commandLine;
    for (const QString &argument : arguments) {
        if (!commandLine.isEmpty())
            commandLine += QLatin1Char(' ');
        commandLine += QLatin1Char('"');
        int backslashes = 0;
        for (const QChar c : argument) {
            if (c == u'\\') {
                ++backslashes;
                continue;
            }
            // Backslashes count as escapes only before a quote. Before a quote in the argument
            // they are doubled and one more is added: a\"b has one backslash, so three are written
            // and then the quote. Before any other character they stay as they are.
            commandLine += QString(c == u'"' ? backslashes * 2 + 1 : backslashes, QLatin1Char('\\'));
            backslashes = 0;
            commandLine += c;
        }
        commandLine += QString(backslashes * 2, QLatin1Char('\\')) + QLatin1Char('"');
    }
    // The attribute list keeps a pointer to this array instead of a copy, so the array has to live
    // until the list is deleted. Both handles must be inheritable themselves; the list only
    // narrows down what is passed on.
    HANDLE inherited[] = { application, package };
    SIZE_T size = 0;
    // This first call is expected to fail: it only tells the size of the buffer that the second
    // call fills.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> buffer(size);
    const auto attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size))
        refuse(QCoreApplication::translate("UpdateInstall", "The installer could not be started: %1")
                   .arg(lastErrorText()));
    const bool listed = UpdateProcThreadAttribute(
        attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited, nullptr, nullptr);
    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION started = {};
    // CreateProcessW may write into the command line it is given, so it gets a buffer of its own
    // that can be changed.
    std::wstring line = commandLine.toStdWString();
    const std::wstring program = nativeOf(waiter).toStdWString();
    const bool ok = listed
        && CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT, nullptr,
            nullptr, &startup.StartupInfo, &started);
    // Read before the attribute list is deleted, since a later Windows call may replace the last
    // error.
    const QString why = ok ? QString() : lastErrorText();
    DeleteProcThreadAttributeList(attributes);
    if (!ok)
        refuse(QCoreApplication::translate("UpdateInstall", "The installer could not be started: %1").arg(why));
    CloseHandle(started.hThread);
    return OwnedHandle(started.hProcess);
}

QString handleText(HANDLE handle)
{
    // An inherited handle has the same value in the child process, so its number as decimal text
    // is enough for the waiter to use it.
    return QString::number(quint64(reinterpret_cast<quintptr>(handle)));
}

void writeItemRecord(const QString &path, const AppcastItem &item, const QUrl &page)
{
    QFile file(path);
    const QJsonObject record { { QStringLiteral("version"), item.displayVersion() },
        { QStringLiteral("downloadPage"), page.toString() } };
    // NewOnly makes the open fail if a record is already there, so an existing one is never
    // overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(QJsonDocument(record).toJson()) < 0)
        refuse(
            QCoreApplication::translate("UpdateInstall", "The update could not be saved: %1").arg(file.errorString()));
}

} // namespace

// Ends the waiter kept in waitingInstaller and clears the variable, so a second call returns
// false. A waiter started with relaunch is not kept there and can't be called off.
bool callOffWaitingInstaller()
{
    if (!waitingInstaller)
        return false;
    // It only waits for this process to end until then: ended now, it runs nothing, and lets the
    // installer file go.
    TerminateProcess(waitingInstaller, kCalledOff);
    // TerminateProcess returns before the process is gone. The wait, of five seconds at most,
    // gives Windows time to close the waiter's handles, among them the one that holds the package.
    WaitForSingleObject(waitingInstaller, 5000);
    CloseHandle(waitingInstaller);
    waitingInstaller = nullptr;
    return true;
}

// Runs its checks in order of cost: what the item says, then the installed version and the
// waiter's presence, then the download, the signature and the MSI's own scope. Any refusal throws
// to the single catch below, which keeps the text; the prompt is updated after it. True is
// returned only once the waiter has started.
QCoro::Task<bool> handOverToInstaller(InstallerHandOverRequest request, CancelToken cancel)
{
    UpdatePromptDriver prompt(request.prompt);
    const AppcastItem item = request.item;
    const InstallerKind kind = installerKindOf(item);
    QString failure;
    bool perMachine = itemSaysPerMachine(item);
    try {
        // The item's own word is enough to refuse before anything is downloaded. The text stays
        // empty because perMachine selects the message further down.
        if (perMachine)
            refuse({});
        if (const QString why = whyInstallerItemIsRefused(item); !why.isEmpty())
            refuse(why);
        // As for any release: a length to hold the download to, a newer version than the installed one.
        if (item.enclosureLength <= 0)
            refuse(QCoreApplication::translate(
                "UpdateInstall", "The update could not be verified: the feed does not give its length"));
        if (item.enclosureLength > Installer::kLargestDownload)
            refuse(QCoreApplication::translate(
                "UpdateInstall", "The update is %1 MiB, more than the %2 MiB an update may be; it was not downloaded")
                       .arg(item.enclosureLength / (1024 * 1024))
                       .arg(Installer::kLargestDownload / (1024 * 1024)));
        if (request.releaseKeys.isEmpty())
            refuse(QCoreApplication::translate("UpdateInstall",
                "The update could not be verified: this build has no update key, so it installs no updates"));
        const InstallManifest installed = InstallManifest::readFrom(request.installFolder);
        // An empty order means the two versions can't be compared, which is refused just like an
        // equal version (0) or an older one (below 0).
        if (const std::optional<int> order = compareReleaseVersions(item.version, installed.version);
            !order || *order <= 0)
            refuse(QCoreApplication::translate(
                "UpdateInstall", "Version %1 is not newer than the installed version %2; nothing was installed")
                       .arg(item.version, installed.version));
        const QString waiter = QDir(QCoreApplication::applicationDirPath()).filePath(kWaiterName);
        if (!QFileInfo(waiter).isFile())
            refuse(QCoreApplication::translate("UpdateInstall",
                "The update is an installer, and this installation has no %1 to run it with; install it from its "
                "download page")
                       .arg(kWaiterName));

        prompt.showDownloading(0, item.enclosureLength);
        // The waiter uses it once this process has gone: it stays where it is (a later start's
        // clean-up takes it).
        auto work = std::make_unique<WorkFolder>(installPlaceOf(request.installFolder).workParent, kWorkPrefix);
        const QString package
            = work->filePath(kind == InstallerKind::Msi ? QStringLiteral("update.msi") : QStringLiteral("setup.exe"));
        {
            // The file has to be closed before the package is opened again below: that open shares
            // reading only, and Windows refuses it while a handle with write access exists. The
            // enclosing block sees to that.
            QFile file(package);
            if (!file.open(QIODevice::WriteOnly))
                refuse(QCoreApplication::translate("UpdateInstall", "The update could not be saved: %1")
                           .arg(file.errorString()));
            // The prompt may be destroyed while the download runs; the QPointer then turns null
            // and progress is no longer shown.
            const QPointer<Solvane::UpdatePrompt> shown(request.prompt);
            const std::function<void(qint64, qint64)> progress = [shown](qint64 received, qint64 total) {
                if (shown)
                    UpdatePromptDriver(shown).showDownloading(received, total);
            };
            co_await downloadToFile(request.network, item.enclosureUrl, file, item.enclosureLength, progress, cancel);
        }
        // Held from before it is verified until the installer has run: no one may write, rename or
        // delete it meanwhile (reading stays allowed, for msiexec and for the check).
        SECURITY_ATTRIBUTES inheritable { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
        // Declared after the work folder, so on a refusal this handle closes before the folder
        // object is destroyed; a file held without delete sharing could not be deleted. The
        // reparse flag opens a link itself instead of its target, which lets the check below
        // notice it.
        const OwnedHandle held(CreateFileW(widePath(nativeOf(package)), GENERIC_READ, FILE_SHARE_READ, &inheritable,
            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!held.isValid() || isReparsePoint(held.get()))
            refuse(QCoreApplication::translate("UpdateInstall", "The update could not be opened: %1")
                       .arg(lastErrorText()));
        prompt.showInstalling();
        // The key list and the signature are captured by value, so the check on the other thread
        // has copies of its own.
        auto verifying = offTheUiThread([package, keys = request.releaseKeys, signature = item.edSignature.toLatin1()] {
            return verifyFileSignature(package, keys, signature);
        });
        auto verified = co_await std::move(verifying);
        verified.take();
        // A cancel that comes during the verification is noticed here, before anything is started.
        if (cancel.isCancelled())
            refuse(QCoreApplication::translate("UpdateInstall", "The update was cancelled; nothing was installed"));
        // The package is parsed only after its signature has been checked. Its own properties
        // decide here, so an MSI whose item does not mention the scope is still refused when it
        // installs per machine.
        if (kind == InstallerKind::Msi) {
            const std::optional<MsiScopeFacts> facts = readMsiScopeFacts(package);
            if (!facts)
                refuse(QCoreApplication::translate("UpdateInstall",
                    "The update is not a Windows Installer package that can be read; it was not installed"));
            if (msiInstallScope(*facts) == InstallScope::PerMachine) {
                perMachine = true;
                refuse({});
            }
        }
        // The waiter runs from a copy in the work folder, so the installation's own file is not in
        // use while the installer replaces it.
        const QString waiterCopy = work->filePath(kWaiterName);
        if (!QFile::copy(waiter, waiterCopy))
            refuse(QCoreApplication::translate("UpdateInstall", "The installer could not be prepared in %1")
                       .arg(nativeOf(work->path())));
        writeItemRecord(work->filePath(kItemRecord), item, request.downloadPage);
        HANDLE self = nullptr;
        // GetCurrentProcess gives a pseudo-handle that would mean the waiter itself inside the
        // waiter. The duplicate is a real, inheritable handle, and SYNCHRONIZE allows nothing but
        // waiting for this process to end.
        if (!DuplicateHandle(
                GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0))
            refuse(QCoreApplication::translate("UpdateInstall", "The installer could not be started: %1")
                       .arg(lastErrorText()));
        const OwnedHandle application(self);
        const QStringList command
            = installerCommand(kind, package, work->filePath(QStringLiteral("installer.log")), item);
        // Comes after every check, so a release that is refused before this point leaves an
        // earlier waiter in place.
        callOffWaitingInstaller();
        // The order is fixed: the waiter's path, the application's handle, the package's handle,
        // the exit record, the launcher, then the command. Without relaunch the launcher is an
        // empty argument, so the command still begins at the same position. The waiter has its own
        // inherited copies of both handles, so closing them here does not release the package.
        OwnedHandle started = startWaiter(waiterCopy,
            QStringList { nativeOf(waiterCopy), handleText(application.get()), handleText(held.get()),
                nativeOf(work->filePath(kExitRecord)),
                request.relaunch ? nativeOf(launcherOf(request.installFolder)) : QString() }
                + command,
            application.get(), held.get());
        if (!request.relaunch)
            waitingInstaller = started.release();
        work->leaveInPlace();
        qCInfo(lcUpdatesInstall, "The installer of version %s runs once the application has quit: %s",
            qPrintable(item.displayVersion()), qPrintable(command.join(QLatin1Char(' '))));
        co_return true;
    } catch (const UpdateException &error) {
        failure = error.message();
    }
    // Tested before the cancel, so the per-machine message with its download page is shown even if
    // the person cancelled meanwhile.
    if (perMachine) {
        //: %1 is the version offered
        prompt.showInstallFailed(QCoreApplication::translate("UpdateInstall",
                                     "Version %1 installs for every user of this computer, which needs an "
                                     "administrator's consent; install it from its download page")
                                     .arg(item.displayVersion()),
            request.downloadPage);
        co_return false;
    }
    if (cancel.isCancelled())
        prompt.hide();
    else
        prompt.showInstallFailed(failure, {});
    co_return false;
}

// Goes through the work folders that earlier runs left, logs each success and stops at the first
// failure, which it shows.
void showInstallerOutcome(const QString &installFolder, Solvane::UpdatePrompt *prompt)
{
    const QString parent = installPlaceOf(installFolder).workParent;
    const QFileInfoList folders = QDir(parent).entryInfoList(
        { kWorkPrefix + QLatin1Char('*') }, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo &folder : folders) {
        // Junctions are tested for as well as symbolic links, so that no record is read or removed
        // in a folder that only points elsewhere.
        if (folder.isSymbolicLink() || folder.isJunction())
            continue;
        QFile exit(QDir(folder.filePath()).filePath(kExitRecord));
        QFile itemRecord(QDir(folder.filePath()).filePath(kItemRecord));
        // Without an exit record the installer has not finished, or its waiter was called off, so
        // the folder is passed over untouched.
        if (!exit.open(QIODevice::ReadOnly) || !itemRecord.open(QIODevice::ReadOnly))
            continue;
        bool valid = false;
        // The record is decimal text: "1603" and a line break give 1603. Sixteen bytes are enough,
        // as the largest 32-bit code has ten digits.
        const quint32 code = exit.read(16).trimmed().toUInt(&valid);
        const QJsonObject item = QJsonDocument::fromJson(itemRecord.read(64 * 1024)).object();
        exit.close();
        // Told once: the record goes as it is read.
        exit.remove();
        if (!valid)
            continue;
        const InstallerExit outcome = describeInstallerExit(code);
        const QString version = item.value(QStringLiteral("version")).toString();
        if (outcome.succeeded) {
            qCInfo(
                lcUpdatesInstall, "The installer of version %s: %s", qPrintable(version), qPrintable(outcome.meaning));
            continue;
        }
        qCWarning(lcUpdatesInstall, "The installer of version %s failed: %s", qPrintable(version),
            qPrintable(outcome.meaning));
        const QUrl page(item.value(QStringLiteral("downloadPage")).toString(), QUrl::StrictMode);
        //: %1 is the version, %2 what the installer's exit code means
        const QString message = QCoreApplication::translate("UpdateInstall",
            "The update to version %1 was not installed: %2. This version stays; try again, or install it from its "
            "download page.")
                                    .arg(version, outcome.meaning);
        // Only an https page from the record is offered; any other address becomes an empty one.
        const QUrl shownPage = page.scheme() == u"https" ? page : QUrl();
        UpdatePromptDriver(prompt).showInstallFailed(message, shownPage);
        // The check that starts with the application would cover it: shown again over its outcome.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(
            prompt, &Solvane::UpdatePrompt::changed, prompt, [prompt, message, shownPage, connection] {
                // Checking is not an outcome yet, and InstallFailed is a message of this kind
                // already on show, so both keep the connection waiting.
                const auto stage = prompt->stage();
                if (stage == Solvane::UpdatePrompt::Checking || stage == Solvane::UpdatePrompt::InstallFailed)
                    return;
                QObject::disconnect(*connection);
                // Closed by the person: seen. Covered by an outcome: shown again.
                if (stage != Solvane::UpdatePrompt::Hidden)
                    UpdatePromptDriver(prompt).showInstallFailed(message, shownPage);
            });
        // One failure is shown per start; folders not reached yet keep their records for a later
        // one.
        return;
    }
}
