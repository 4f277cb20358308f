/*
 * Supplies the command-line tool's apt commands as a table whose rows each pair help text and
 * options with the handler that runs them. Control goes from a row to its handler, which reads the
 * parsed options by name, hands the work to GnupgHome or publishAptRepository, and prints the
 * outcome on stdout. Publishing and refreshing share one signing path and one report, and differ
 * only in the packages passed on. Nothing is kept here between commands: what they share is the
 * key folder, which keygen has to fill before the others can use it.
 */
#include "AptCommands.h"

#include "AptRepository.h"
#include "FileWriting.h"
#include "GnupgHome.h"

#include <cstdio>
#include <QCommandLineParser>
#include <QFileInfo>

namespace {

// Shared so that the option's name is spelled once for every row, while each command describes the
// folder its own way: keygen wants a new or empty one, the others one that already holds the key.
// The handlers look the value up by the same literal, so a rename has to reach them too.
QCommandLineOption gpgHome(const QString &description)
{
    // The value name does more than fill in the help: QCommandLineOption takes an option without
    // one as a plain switch, which could then carry no folder.
    return QCommandLineOption(QStringLiteral("gpg-home"), description, QStringLiteral("DIR"));
}

// For the commands that use an existing key (keyring, publish and refresh); keygen calls gpgHome
// itself, as its folder must not hold a key yet.
QCommandLineOption signingHome()
{
    return gpgHome(QStringLiteral("The GnuPG home that holds the repository's key (made with apt keygen; mode 0700, "
                                  "owned by you)."));
}

QCommandLineOption repositoryFolder(const QString &description)
{
    return QCommandLineOption(QStringLiteral("repository"), description, QStringLiteral("DIR"));
}

// A person renews the Release where releases are signed, with the releases or between them: a
// quarter by default, a year at most (the longest a frozen copy can hold a machine back).
QCommandLineOption validFor()
{
    // The default is text because Qt keeps option values as strings; it goes through numberOption
    // just as a typed value does, so leaving the option out yields 90.
    return QCommandLineOption(QStringLiteral("valid-for"),
        QStringLiteral("How many days (1 to 366) the signed Release stays valid (its Valid-Until); renew it before "
                       "then with apt refresh, where releases are signed."),
        QStringLiteral("DAYS"), QStringLiteral("90"));
}

QCommandLineOption origin()
{
    // There is no default here, so when the option is left out the handlers pass an empty string
    // on to publishAptRepository.
    return QCommandLineOption(QStringLiteral("origin"),
        QStringLiteral("The repository's Origin and Label, for apt's pinning and its messages (such as \"Solvane\")."),
        QStringLiteral("NAME"));
}

// Turns an option's text into a whole number, with -1 for what is not one: "90" gives 90, while
// "90d", an empty value or a number too large for int gives -1. The ranges named in the help (1 to
// 366 days, 1 to 20 years) are not checked here, so "0" or "400" reaches the called function
// unchanged.
int numberOption(const QCommandLineParser &options, const QString &name)
{
    bool valid = false;
    const int value = options.value(name).toInt(&valid);
    // toInt returns 0 on failure; -1 is returned instead, which also lies outside both documented
    // ranges.
    return valid ? value : -1;
}

void say(const QString &line)
{
    // The line is passed as an argument, not as the format, so a percent sign in a path or file
    // name is printed as it stands.
    std::fprintf(stdout, "%s\n", qPrintable(line));
}

QString releaseTime(const QDateTime &time)
{
    // Converting to UTC first makes the output independent of the machine's time zone: 01:30 on 1
    // January at +02:00 prints as 23:30 on 31 December, with a closing Z.
    return time.toUTC().toString(Qt::ISODate);
}

void runAptKeygen(const QCommandLineParser &options, const QStringList &)
{
    const QString home = options.value(QStringLiteral("gpg-home"));
    // A key-valid-for that is not a number arrives as -1. The returned text is printed by itself
    // on stdout.
    say(GnupgHome::makeSigningKey(
        home, options.value(QStringLiteral("name")), numberOption(options, QStringLiteral("key-valid-for"))));
    // Goes to stderr so that a script capturing stdout gets the line above and not this advice.
    std::fprintf(stderr,
        "solvane-release: the repository's key is in %s: whoever holds it can have apt install a package of theirs, "
        "as root, wherever the .deb's source is. Keep that folder as a release key, where releases are signed, never "
        "on an always-on host or the web server, with a copy kept apart, and renew the repository there (apt refresh); "
        "write its public keyring with apt keyring and build the .deb with it (-DSOLVANE_APT_KEYRING=FILE)\n",
        qPrintable(home));
}

void runAptKeyring(const QCommandLineParser &options, const QStringList &)
{
    const QString home = options.value(QStringLiteral("gpg-home"));
    const QString output = options.value(QStringLiteral("output"));
    const GnupgHome signing(home);
    // The keyring is written before the key is named, so the line on stdout appears only once
    // writeServedFile has returned.
    writeServedFile(output, signing.publicKeyring());
    say(signing.signingKey());
}

void report(const QString &repository, const AptPublication &publication)
{
    for (const QString &added : publication.added)
        say(QStringLiteral("added %1").arg(added));
    for (const QString &unchanged : publication.unchanged)
        say(QStringLiteral("kept %1 (published already, the same bytes)").arg(unchanged));
    // Each single arg call fills the lowest-numbered marker left: the repository takes %1 and the
    // package count %2. The last call passes three strings together, which fill %3 to %5 in one
    // pass.
    say(QStringLiteral("%1: %2 packages, signed by %3 on %4, valid until %5; renew it before then with apt refresh, "
                       "where releases are signed")
            .arg(repository)
            .arg(publication.packages)
            .arg(publication.fingerprint, releaseTime(publication.date), releaseTime(publication.validUntil)));
}

void runAptPublish(const QCommandLineParser &options, const QStringList &arguments)
{
    const QString repository = options.value(QStringLiteral("repository"));
    // The positional arguments are the package files and go on untouched; the report is printed
    // only after publishAptRepository has returned.
    report(repository,
        publishAptRepository(repository, options.value(QStringLiteral("gpg-home")), arguments,
            numberOption(options, QStringLiteral("valid-for")), options.value(QStringLiteral("origin"))));
}

void runAptRefresh(const QCommandLineParser &options, const QStringList &)
{
    const QString repository = options.value(QStringLiteral("repository"));
    // The empty list is the whole difference from publishing: no package is added, but the days
    // and the origin are read and passed in the same way, so an origin given to publish is not
    // remembered here.
    report(repository,
        publishAptRepository(repository, options.value(QStringLiteral("gpg-home")), {},
            numberOption(options, QStringLiteral("valid-for")), options.value(QStringLiteral("origin"))));
}

} // namespace

QList<Command> aptCommands()
{
    // In each row the list of option names after the options leaves out those with a default
    // (key-valid-for, valid-for) and the origin, which may be empty. Only publish describes
    // positional arguments; the other handlers leave that parameter unnamed. An option read by a
    // handler must also be in its row, since QCommandLineParser only warns and returns an empty
    // string for a name it does not know.
    return {
        { QStringLiteral("apt keygen"), QStringLiteral("make the apt repository's OpenPGP key"),
            QStringLiteral(
                "Makes the apt repository's OpenPGP signing key (Ed25519) in DIR, a GnuPG home of its own "
                "that must not exist yet or be empty; it is made with mode 0700. Prints the key's "
                "fingerprint. The key has no passphrase, as a release key's file has none: DIR is what keeps "
                "it. Whoever holds it can have apt install a package of theirs, as root, wherever the "
                ".deb's source is: keep DIR as a release key, where releases are signed, never on an "
                "always-on host or the web server, and keep a copy of it apart. apt keyring writes the "
                "public keyring that the .deb carries."),
            { gpgHome(QStringLiteral("The new GnuPG home for the key; it must not exist yet, or be empty.")),
                QCommandLineOption(QStringLiteral("name"),
                    QStringLiteral("The key's user ID, as apt shows it (such as \"Example archive "
                                   "<archive@example.org>\")."),
                    QStringLiteral("TEXT")),
                QCommandLineOption(QStringLiteral("key-valid-for"),
                    QStringLiteral("How many years (1 to 20) the key stays valid; before then, make the next key and "
                                   "ship its keyring."),
                    QStringLiteral("YEARS"), QStringLiteral("5")) },
            { QStringLiteral("gpg-home"), QStringLiteral("name") }, {},
            QStringLiteral("solvane-release apt keygen --gpg-home apt-key --name \"Example archive "
                           "<archive@example.org>\""),
            runAptKeygen },
        { QStringLiteral("apt keyring"), QStringLiteral("write the repository's public keyring, for Signed-By"),
            QStringLiteral("Writes the public key of the repository's key in DIR to FILE as a binary OpenPGP keyring "
                           "(replaced in one step), the file apt names with Signed-By: build the .deb with it "
                           "(-DSOLVANE_APT_KEYRING=FILE). Prints the key's fingerprint. The secret key never leaves "
                           "DIR."),
            { signingHome(),
                QCommandLineOption(
                    QStringLiteral("output"), QStringLiteral("Where to write the keyring."), QStringLiteral("FILE")) },
            { QStringLiteral("gpg-home"), QStringLiteral("output") }, {},
            QStringLiteral("solvane-release apt keyring --gpg-home apt-key --output example-archive-keyring.gpg"),
            runAptKeyring },
        { QStringLiteral("apt publish"), QStringLiteral("add .deb packages to the apt repository and sign it"),
            QStringLiteral(
                "Adds each PACKAGE to the apt repository in DIR (made when missing) under pool/, named as Debian "
                "names it, indexes every package there with apt-ftparchive, and signs a new Release file (InRelease "
                "and Release.gpg) valid for --valid-for days. Installations read it with a deb822 source of "
                "\"Suites: ./\" and the repository's address. It refuses a package whose file name or Package, "
                "Version or Architecture Debian would not allow, and one that would replace a published package of "
                "the same name with other contents, and a repository, pool or folder above them that another user "
                "owns or can write (who could slip a package in to be signed); then it writes nothing. Each file apt "
                "reads is replaced in one step, InRelease last. Upload DIR to the web server as it is."),
            { signingHome(), repositoryFolder(QStringLiteral("The repository's folder, as it is published.")),
                validFor(), origin() },
            { QStringLiteral("gpg-home"), QStringLiteral("repository") },
            { { QStringLiteral("PACKAGE..."), QStringLiteral("The .deb files to publish, one or more."), true } },
            QStringLiteral("solvane-release apt publish --gpg-home apt-key --repository dist/apt "
                           "myapp_1.1.0_amd64.deb"),
            runAptPublish },
        { QStringLiteral("apt refresh"), QStringLiteral("sign the apt repository again before it expires"),
            QStringLiteral(
                "Indexes the packages of the apt repository in DIR again and signs a new Release file: a "
                "new Date, valid for --valid-for days from now. apt refuses a repository whose Valid-Until "
                "has passed, so that a frozen copy cannot hold installations back for ever: run refresh "
                "where releases are signed, with a release or well before then, never from an unattended job (which "
                "would have to hold the key). It refuses a repository that holds no package, and one that others could "
                "write, as apt publish does."),
            { signingHome(), repositoryFolder(QStringLiteral("The repository's folder.")), validFor(), origin() },
            { QStringLiteral("gpg-home"), QStringLiteral("repository") }, {},
            QStringLiteral("solvane-release apt refresh --gpg-home apt-key --repository dist/apt --valid-for 90"),
            runAptRefresh },
    };
}
