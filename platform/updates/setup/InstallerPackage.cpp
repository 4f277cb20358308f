/*
 * Reads from an appcast item whether its enclosure is a Windows installer, which arguments it
 * brings and whether it may run. The refusal check builds on the other two answers: it asks for
 * the kind first and then looks at each argument as it would be passed.
 */
#include "InstallerPackage.h"

#include <QCoreApplication>

namespace {

bool isOneOf(const QString &type, std::initializer_list<const char *> types)
{
    for (const char *known : types) {
        if (type.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

InstallerKind installerKindOf(const AppcastItem &item)
{
    // A type's parameters (";charset=...") say nothing of the kind.
    const QString type = item.enclosureType.section(QLatin1Char(';'), 0, 0).trimmed();
    // A known type wins over the file name: "application/x-msi; charset=binary" is an MSI even if
    // the name ends in .exe. A type not listed, such as application/octet-stream, leaves the
    // decision to the name.
    if (isOneOf(type, { "application/x-msi", "application/x-ms-installer", "application/msi" }))
        return InstallerKind::Msi;
    if (isOneOf(type,
            { "application/vnd.microsoft.portable-executable", "application/x-msdownload", "application/x-dosexec" }))
        return InstallerKind::SetupProgram;
    const QString name = item.enclosureUrl.fileName();
    if (name.endsWith(QLatin1String(".msi"), Qt::CaseInsensitive))
        return InstallerKind::Msi;
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return InstallerKind::SetupProgram;
    return InstallerKind::None;
}

QStringList installerArgumentsOf(const AppcastItem &item)
{
    // Quotes don't group, so no argument can hold a blank; "/S  /L" gives two arguments, and the
    // double blank adds none.
    return item.installerArguments.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString whyInstallerItemIsRefused(const AppcastItem &item)
{
    if (installerKindOf(item) == InstallerKind::Msi && !item.installerArguments.trimmed().isEmpty())
        return QCoreApplication::translate("UpdateInstall",
            "The update's MSI package comes with arguments of its own, which this application does not pass to "
            "Windows Installer; it was not installed");
    for (const QString &argument : installerArgumentsOf(item)) {
        for (const QChar c : argument) {
            // The split above is at blanks only, so a tab stays inside its argument and is refused
            // here as a control character.
            if (c == u'"' || c.category() == QChar::Other_Control)
                return QCoreApplication::translate("UpdateInstall",
                    "The update's setup program would be given an argument that cannot be passed as it is (%1); it "
                    "was not installed")
                    .arg(argument.toHtmlEscaped());
        }
    }
    return {};
}

bool itemSaysPerMachine(const AppcastItem &item)
{
    return item.installScope.compare(QLatin1String("perMachine"), Qt::CaseInsensitive) == 0;
}
