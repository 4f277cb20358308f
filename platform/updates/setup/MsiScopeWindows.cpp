/*
 * Opens an MSI as a database and collects the facts that msiInstallScope judges. Only a package
 * that can't be opened gives no result; a missing property, table or word count just leaves its
 * fact empty.
 */
#include "MsiScope.h"

#include <windows.h>

// After windows.h, whose types they use.
#include <msi.h>
#include <msiquery.h>

// Read through Windows' own msi.dll, opened read-only, as msiexec will read it.
namespace {

// Closes its handle at the end of the scope. Locals are destroyed in reverse order, so a view
// closes before the database it reads.
class MsiHandle
{
public:
    MsiHandle() = default;
    ~MsiHandle()
    {
        if (m_handle)
            MsiCloseHandle(m_handle);
    }
    MsiHandle(const MsiHandle &) = delete;
    MsiHandle &operator=(const MsiHandle &) = delete;
    MSIHANDLE *out() { return &m_handle; }
    MSIHANDLE get() const { return m_handle; }

private:
    MSIHANDLE m_handle = 0;
};

QString stringOf(MSIHANDLE record, unsigned field)
{
    wchar_t text[4096];
    // Goes in as the buffer's size and comes back as the text's length without the closing null.
    DWORD length = DWORD(std::size(text));
    if (MsiRecordGetStringW(record, field, text, &length) != ERROR_SUCCESS)
        return {};
    return QString::fromWCharArray(text, int(length));
}

// The first column of each row the query gives.
QStringList column(MSIHANDLE database, const wchar_t *query)
{
    QStringList values;
    MsiHandle view;
    // A package without the queried table fails here, which gives the same empty list as a table
    // without rows.
    if (MsiDatabaseOpenViewW(database, query, view.out()) != ERROR_SUCCESS
        || MsiViewExecute(view.get(), 0) != ERROR_SUCCESS)
        return values;
    for (;;) {
        // Declared inside the loop, so each row's record is closed before the next is fetched.
        MsiHandle record;
        if (MsiViewFetch(view.get(), record.out()) != ERROR_SUCCESS)
            break;
        values.append(stringOf(record.get(), 1));
    }
    return values;
}

QString property(MSIHANDLE database, const wchar_t *query)
{
    const QStringList values = column(database, query);
    return values.isEmpty() ? QString() : values.constFirst();
}

} // namespace

std::optional<MsiScopeFacts> readMsiScopeFacts(const QString &path)
{
    MsiHandle database;
    if (MsiOpenDatabaseW(reinterpret_cast<const wchar_t *>(path.utf16()), MSIDBOPEN_READONLY, database.out())
        != ERROR_SUCCESS)
        return std::nullopt;
    MsiScopeFacts facts;
    facts.allUsers = property(database.get(), L"SELECT `Value` FROM `Property` WHERE `Property` = 'ALLUSERS'");
    facts.installPerUser
        = property(database.get(), L"SELECT `Value` FROM `Property` WHERE `Property` = 'MSIINSTALLPERUSER'");
    facts.launchConditions = column(database.get(), L"SELECT `Condition` FROM `LaunchCondition`");
    MsiHandle summary;
    if (MsiGetSummaryInformationW(database.get(), nullptr, 0, summary.out()) == ERROR_SUCCESS) {
        UINT type = 0;
        INT value = 0;
        FILETIME time;
        DWORD length = 0;
        constexpr UINT kWordCount = 15; // PID_WORDCOUNT
        // The value counts only if it is stored as a 32-bit integer. Otherwise wordCount stays
        // empty, which msiInstallScope takes as per machine when ALLUSERS is unset.
        if (MsiSummaryInfoGetPropertyW(summary.get(), kWordCount, &type, &value, &time, nullptr, &length)
                == ERROR_SUCCESS
            && type == VT_I4)
            facts.wordCount = value;
    }
    return facts;
}
