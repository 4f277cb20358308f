/*
 * Table-driven checks of the rules for installer enclosures: each _data() function fills rows, and
 * the function of the same name feeds one row at a time to the library's free functions and
 * compares the answer. The rows depend neither on each other nor on shared state, so they can be
 * added or moved freely. Scope is tested twice, first from facts written into the table and then,
 * on Windows, from facts read out of real packages.
 */
#include "InstallerExit.h"
#include "InstallerPackage.h"
#include "MsiScope.h"

#include <QTest>

// Installer enclosures: which items bring one, what their exit codes mean, and which MSI packages
// install per machine (and so are never run silently).
class TestInstallerPackage : public QObject
{
    Q_OBJECT

private slots:
    void exitCodes_data()
    {
        // Qt Test insists that a value has exactly its column's type, hence the u suffix on the
        // codes below.
        QTest::addColumn<quint32>("code");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<bool>("restartNeeded");
        QTest::addColumn<QString>("meaning");
        QTest::newRow("0") << 0u << true << false << "installed (exit code 0)";
        // Codes 3010 and 1641 count as success with a restart still needed. The meaning column may
        // hold just a fragment, because the test asks for contains().
        QTest::newRow("3010 restart finishes it") << 3010u << true << true << "(exit code 3010)";
        QTest::newRow("1641 restart started") << 1641u << true << true << "(exit code 1641)";
        QTest::newRow("1602 cancelled") << 1602u << false << false << "the installation was cancelled (exit code 1602)";
        QTest::newRow("1603 fatal") << 1603u << false << false << "the installer met a fatal error (exit code 1603)";
        QTest::newRow("1618 another install")
            << 1618u << false << false << "another installation was under way (exit code 1618)";
        QTest::newRow("1625 policy") << 1625u << false << false << "policy forbids";
        QTest::newRow("1 other") << 1u << false << false << "the installer failed (exit code 1)";
        // 0xFFFFFFFF is 4294967295, the largest quint32; were the code handled as a signed int,
        // the text would show -1.
        QTest::newRow("not started") << 0xFFFFFFFFu << false << false << "(exit code 4294967295)";
    }
    void exitCodes()
    {
        QFETCH(quint32, code);
        QFETCH(bool, succeeded);
        QFETCH(bool, restartNeeded);
        QFETCH(QString, meaning);
        const InstallerExit exit = describeInstallerExit(code);
        QCOMPARE(exit.succeeded, succeeded);
        QCOMPARE(exit.restartNeeded, restartNeeded);
        QVERIFY2(exit.meaning.contains(meaning), qPrintable(exit.meaning));
    }

    void msiScope_data()
    {
        QTest::addColumn<QString>("allUsers");
        QTest::addColumn<QString>("installPerUser");
        QTest::addColumn<int>("wordCount"); // -1: none
        QTest::addColumn<QStringList>("launchConditions");
        QTest::addColumn<bool>("perMachine");
        // wixl's InstallScope="perUser": no ALLUSERS, word count 10 (compressed, no elevation).
        QTest::newRow("per user, as wixl makes it") << ""
                                                    << "" << 10 << QStringList() << false;
        // ALLUSERS=1 decides by itself: the word count of 10, which asks for no elevation, does
        // not make the package per user.
        QTest::newRow("ALLUSERS=1") << "1"
                                    << "" << 10 << QStringList() << true;
        // With ALLUSERS=2 the second column settles it: "1" gives per user, while the empty value
        // in the next row gives per machine.
        QTest::newRow("ALLUSERS=2, per user chosen") << "2"
                                                     << "1" << 10 << QStringList() << false;
        QTest::newRow("ALLUSERS=2, nothing chosen") << "2"
                                                    << "" << 10 << QStringList() << true;
        // The word count is a set of flags: 10 is 8 + 2, where 8 says that no elevation is needed.
        // Plain 2 lacks that flag, so the package counts as per machine.
        QTest::newRow("word count asks for elevation") << ""
                                                       << "" << 2 << QStringList() << true;
        // With nothing to say that elevation is not needed, the answer is per machine, the one
        // that rules out a silent run.
        QTest::newRow("no word count") << ""
                                       << "" << -1 << QStringList() << true;
        QTest::newRow("launch condition Privileged") << ""
                                                     << "" << 10 << QStringList { "Privileged" } << true;
        // AdminUser must be found inside a longer condition, too. The row after it shows that a
        // condition on VersionNT alone changes nothing.
        QTest::newRow("launch condition AdminUser") << ""
                                                    << "" << 10 << QStringList { "VersionNT AND AdminUser" } << true;
        QTest::newRow("other launch condition") << ""
                                                << "" << 10 << QStringList { "VersionNT >= 601" } << false;
        // A value that is neither 1 nor 2 still counts as per machine.
        QTest::newRow("ALLUSERS other value") << "yes"
                                              << "" << 10 << QStringList() << true;
    }
    void msiScope()
    {
        QFETCH(QString, allUsers);
        QFETCH(QString, installPerUser);
        QFETCH(int, wordCount);
        QFETCH(QStringList, launchConditions);
        QFETCH(bool, perMachine);
        // The initializers follow the order of the struct's members; the first two are both
        // strings, so swapping them would compile and test the wrong thing. A negative count
        // becomes an empty optional, as a table column of int cannot hold "absent".
        const MsiScopeFacts facts { allUsers, installPerUser,
            wordCount < 0 ? std::optional<int>() : std::optional<int>(wordCount), launchConditions };
        QCOMPARE(msiInstallScope(facts) == InstallScope::PerMachine, perMachine);
    }

    // Packages wixl made for the test, read through Windows' msi.dll as the library reads one.
    void msiScopeOfPackages_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<bool>("perMachine");
        QTest::newRow("perUser") << "per-user.msi" << false;
        QTest::newRow("perMachine") << "per-machine.msi" << true;
    }
    void msiScopeOfPackages()
    {
#if !defined(Q_OS_WIN) || !defined(TEST_PACKAGES)
        // Skips before anything is fetched, both off Windows and in a build that does not define
        // TEST_PACKAGES.
        QSKIP("Only Windows reads MSI packages (this test runs in the Windows build, under Wine)");
#else
        QFETCH(QString, package);
        QFETCH(bool, perMachine);
        // TEST_PACKAGES has to be a string literal, since it is joined to "/" at compile time.
        const std::optional<MsiScopeFacts> facts = readMsiScopeFacts(QStringLiteral(TEST_PACKAGES "/") + package);
        // An unreadable package gives an empty optional, which must be ruled out before it is
        // dereferenced below.
        QVERIFY2(facts, "msi.dll could not read the package");
        QCOMPARE(msiInstallScope(*facts) == InstallScope::PerMachine, perMachine);
#endif
    }

    void kinds_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("kind");
        // Kinds travel through the table as int, so a mismatch is printed as two numbers.
        const int none = int(InstallerKind::None), msi = int(InstallerKind::Msi),
                  setup = int(InstallerKind::SetupProgram);
        QTest::newRow("archive") << "https://e.org/app-1.2.0.tar.xz"
                                 << "application/x-xz" << none;
        // The path ends in "download", so the type alone has to decide.
        QTest::newRow("msi by type") << "https://e.org/download?id=7"
                                     << "application/x-msi" << msi;
        // A general type like octet-stream leaves the decision to the file name, whose ending is
        // matched whatever its case.
        QTest::newRow("msi by name") << "https://e.org/app-1.2.0.MSI"
                                     << "application/octet-stream" << msi;
        QTest::newRow("exe by type") << "https://e.org/get"
                                     << "application/vnd.microsoft.portable-executable" << setup;
        QTest::newRow("exe by name") << "https://e.org/app-setup.exe"
                                     << "" << setup;
        // What follows the semicolon is no part of the type and must not prevent the match.
        QTest::newRow("type with parameters") << "https://e.org/get"
                                              << "application/x-msi; name=x" << msi;
        // The name is taken from the URL's path: "f=a.msi" in the query does not turn an archive
        // into an installer.
        QTest::newRow("msi in the query only") << "https://e.org/app.tar.xz?f=a.msi"
                                               << "application/x-xz" << none;
    }
    void kinds()
    {
        QFETCH(QString, url);
        QFETCH(QString, type);
        QFETCH(int, kind);
        AppcastItem item;
        item.enclosureUrl = QUrl(url);
        item.enclosureType = type;
        QCOMPARE(int(installerKindOf(item)), kind);
    }

    void arguments_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("arguments");
        // "passed" is the split argument list, which is expected for refused items as well:
        // splitting and refusing are separate calls.
        QTest::addColumn<QStringList>("passed");
        QTest::addColumn<bool>("refused");
        // The double space must not produce an empty argument: two entries come out, not three.
        QTest::newRow("setup, silent") << "https://e.org/setup.exe"
                                       << "/S  /NORESTART" << QStringList { "/S", "/NORESTART" } << false;
        QTest::newRow("setup, none") << "https://e.org/setup.exe"
                                     << "" << QStringList() << false;
        // Quotes are not interpreted: the text stays one argument with its quotes in place, and
        // the item is refused.
        QTest::newRow("setup, a quote") << "https://e.org/setup.exe"
                                        << "/D=\"C:\\x\"" << QStringList { "/D=\"C:\\x\"" } << true;
        QTest::newRow("setup, a control character") << "https://e.org/setup.exe"
                                                    << "/S\x07" << QStringList { "/S\x07" } << true;
        // The text has neither quote nor control character; it is refused because an MSI item may
        // bring no arguments at all, as the empty row below shows by being accepted.
        QTest::newRow("msi, arguments of its own") << "https://e.org/app.msi"
                                                   << "TARGETDIR=C:\\" << QStringList { "TARGETDIR=C:\\" } << true;
        QTest::newRow("msi, none") << "https://e.org/app.msi"
                                   << "" << QStringList() << false;
    }
    void arguments()
    {
        QFETCH(QString, url);
        QFETCH(QString, arguments);
        QFETCH(QStringList, passed);
        QFETCH(bool, refused);
        AppcastItem item;
        item.enclosureUrl = QUrl(url);
        item.installerArguments = arguments;
        QCOMPARE(installerArgumentsOf(item), passed);
        // The function answers with a reason, and an empty one means the item is accepted.
        QCOMPARE(!whyInstallerItemIsRefused(item).isEmpty(), refused);
    }
};

// Nothing here touches GUI classes, so a core application is enough and no display platform is
// needed.
QTEST_GUILESS_MAIN(TestInstallerPackage)
#include "tst_installerpackage.moc"
