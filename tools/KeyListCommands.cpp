/*
 * Describes the four key-list commands as data: their help texts, options, examples and the
 * functions that carry them out. Small helpers build the options whose names follow a pattern for
 * each role, and keyListCommands() joins these with the texts into one list of Command values.
 * Nothing is parsed or run here: each entry points to a runKeyList function, which takes the
 * parsed options and the positional arguments. Option names are thus the link between the two
 * sides.
 */
#include "KeyListCommands.h"

#include "KeyListActions.h"

namespace {

// Builds --ROLE-key, so "root" gives --root-key. The value name PUB is what makes
// QCommandLineParser expect a value after the option. That it may be given several times is stated
// apart, in the `repeatable` list of keyListCommands().
QCommandLineOption roleKeys(const QString &role, const QString &what)
{
    // The two-argument arg() fills both places in one pass, so a "%1" inside `what` would stay as
    // it is.
    return QCommandLineOption(QStringLiteral("%1-key").arg(role),
        QStringLiteral("A %1 key's public key, as keygen prints it; repeatable, one a key. %2").arg(role, what),
        QStringLiteral("PUB"));
}

// Builds --ROLE-threshold. `what` ends the sentence "How many of the root keys must sign ...", so
// it has to be a phrase without a full stop, unlike the whole sentences roleKeys() takes.
QCommandLineOption roleThreshold(const QString &role, const QString &what)
{
    return QCommandLineOption(QStringLiteral("%1-threshold").arg(role),
        QStringLiteral("How many of the %1 keys must sign %2.").arg(role, what), QStringLiteral("K"));
}

// Builds --add-ROLE-key or --remove-ROLE-key: "remove" with "release" gives --remove-release-key.
// `change` goes into the name as it stands, but only the exact word "add" selects the text about
// adding; any other value gets the text about leaving a key out.
QCommandLineOption changedKey(const QString &change, const QString &role)
{
    return QCommandLineOption(QStringLiteral("%1-%2-key").arg(change, role),
        change == u"add" ? QStringLiteral("With --from: a %1 key to add; repeatable.").arg(role)
                         : QStringLiteral("With --from: a %1 key to leave out (one lost or stolen is revoked so); "
                                          "repeatable.")
                               .arg(role),
        QStringLiteral("PUB"));
}

// Builds an option whose value is a file. The value name must not be empty, since
// QCommandLineOption treats an option without one as a switch that takes no value. FIRST and NEXT
// are passed where the help has to tell several files apart.
QCommandLineOption keyListFile(
    const QString &name, const QString &description, const QString &valueName = QStringLiteral("FILE"))
{
    return QCommandLineOption(name, description, valueName);
}

} // namespace

QList<Command> keyListCommands()
{
    // Each name must be spelled as in the roleKeys() calls below, because the loop builds the same
    // option names from it again. A role added here alone could be changed with --add and --remove
    // options but would have no --ROLE-key or --ROLE-threshold.
    const QStringList roles { QStringLiteral("root"), QStringLiteral("release"), QStringLiteral("timestamp") };
    // Holds ten options at first; the loop appends six and --output comes last, seventeen in all.
    // --expires and --valid-for are two ways to give one date, and --from is the other source of a
    // version: a previous list of version 4 makes this one 5.
    QList<QCommandLineOption> newOptions {
        QCommandLineOption(QStringLiteral("version"),
            QStringLiteral("The list's version: 1 for the first, one more for each after it."), QStringLiteral("N")),
        QCommandLineOption(QStringLiteral("expires"),
            QStringLiteral("When the list expires, in UTC: 2027-12-16 (its start) or 2027-12-16T12:00:00Z. "
                           "Publish the next list before then."),
            QStringLiteral("DATE")),
        QCommandLineOption(QStringLiteral("valid-for"),
            QStringLiteral("How many days (1 to 3660) from now the list stays valid, in place of --expires."),
            QStringLiteral("DAYS")),
        roleKeys(QStringLiteral("root"), QStringLiteral("Root keys sign key lists only, and are kept offline.")),
        roleThreshold(QStringLiteral("root"), QStringLiteral("this list, and the list after it")),
        roleKeys(QStringLiteral("release"), QStringLiteral("Release keys sign archives, deltas and feed items.")),
        roleThreshold(QStringLiteral("release"), QStringLiteral("a release (default 1)")),
        roleKeys(QStringLiteral("timestamp"), QStringLiteral("Timestamp keys vouch for the feed's freshness only.")),
        roleThreshold(QStringLiteral("timestamp"), QStringLiteral("the feed's freshness (default 1)")),
        keyListFile(QStringLiteral("from"),
            QStringLiteral("The previous list: its keys and thresholds are copied, its version plus one is this "
                           "list's, and --add-ROLE-key and --remove-ROLE-key change it.")),
    };
    QStringList repeatable;
    for (const QString &role : roles) {
        newOptions.append(changedKey(QStringLiteral("add"), role));
        newOptions.append(changedKey(QStringLiteral("remove"), role));
        // Three names are added a round, nine in all; for root they are root-key, add-root-key and
        // remove-root-key. They carry no leading dashes and must match what roleKeys() and
        // changedKey() build. The thresholds stay out, as each role has one.
        repeatable += QStringList { QStringLiteral("%1-key").arg(role), QStringLiteral("add-%1-key").arg(role),
            QStringLiteral("remove-%1-key").arg(role) };
    }
    newOptions.append(keyListFile(QStringLiteral("output"),
        QStringLiteral("Where to write the new, unsigned list; the file must not exist yet.")));

    // The fields of a Command are given by position: name, summary, description, options, names of
    // the options that must be given, positional arguments, example, function, and names of the
    // repeatable options. key-list combine leaves off the last, because its one option takes a
    // single file and its copies are positional, with `true` going with "one or more". Both lists
    // of names repeat the option definitions, so renaming an option means changing it there, in
    // the example and in the function that looks it up.
    return {
        { QStringLiteral("key-list new"), QStringLiteral("write the publisher's next key list, unsigned"),
            QStringLiteral(
                "Writes an unsigned key list to FILE: which keys are root, release and timestamp keys, how many of "
                "each must sign, and until when the list holds. The first list names every key with --root-key, "
                "--release-key and --timestamp-key; a later one starts --from the list before it and adds or "
                "removes keys, so that rotating a key is one command. A key has one role. It refuses what "
                "installations would refuse (a threshold above the number of keys, a key in two roles, an expiry "
                "passed), and writes nothing then. Each root holder then signs FILE with key-list sign."),
            newOptions, { QStringLiteral("output") }, {},
            QStringLiteral("solvane-release key-list new --version 1 --valid-for 365 --root-key ROOT1 --root-key "
                           "ROOT2 --root-key ROOT3 --root-threshold 2 --release-key RELEASE --timestamp-key "
                           "TIMESTAMP --output keys/1.json"),
            runKeyListNew, repeatable },
        { QStringLiteral("key-list sign"), QStringLiteral("sign a key list with one root key, offline"),
            QStringLiteral(
                "Adds the signature of one root key to FILE, in place, and says how many root signatures it holds "
                "and needs. Run it on the offline machine that holds the key, one holder after another, the file "
                "travelling between them (or each signing a copy, for key-list combine). The key must be a root key "
                "of FILE, or of the list before it: a new list is signed by a threshold of the previous list's "
                "root keys and of its own. Before it signs it prints the list's keys and thresholds and, with "
                "--trusted, what the list changes from the list before it: check them, since the file came from "
                "someone else. The list before FILE is reached as installations reach it, from --trusted through "
                "each --previous, as key-list check walks them; a copy that is not reached so is refused. It "
                "refuses a list that makes a key that was ever a root key a release or timestamp key, or the "
                "other way round. Signing again with one key adds nothing."),
            { QCommandLineOption(QStringLiteral("private-key"),
                  QStringLiteral("The root key's private key file (made with keygen --role root; mode 0600, owned "
                                 "by you)."),
                  QStringLiteral("FILE")),
                keyListFile(QStringLiteral("key-list"), QStringLiteral("The key list to sign; replaced in one step.")),
                keyListFile(QStringLiteral("trusted"),
                    QStringLiteral("The list installations start from (the one builds carry); needed for a list "
                                   "after it."),
                    QStringLiteral("FIRST")),
                keyListFile(QStringLiteral("previous"),
                    QStringLiteral("A list after FIRST, in order of version, up to the one before FILE; "
                                   "repeatable. The root keys of the list before FILE may sign FILE too.")) },
            { QStringLiteral("private-key"), QStringLiteral("key-list") }, {},
            QStringLiteral("solvane-release key-list sign --private-key root1.key --key-list keys/3.json --trusted "
                           "keys/1.json --previous keys/2.json"),
            runKeyListSign, { QStringLiteral("previous") } },
        { QStringLiteral("key-list combine"), QStringLiteral("merge the signatures of separately signed copies"),
            QStringLiteral("Writes to FILE one key list holding every signature of the COPY files, copies of one "
                           "list that root holders signed separately. Each COPY must sign exactly the same list; "
                           "one that does not is named and nothing is written. A signature that does not hold is "
                           "left out."),
            { keyListFile(QStringLiteral("output"),
                QStringLiteral("The combined list to write (replaced in one step if it exists).")) },
            { QStringLiteral("output") },
            { { QStringLiteral("COPY..."), QStringLiteral("The signed copies, one or more."), true } },
            QStringLiteral("solvane-release key-list combine --output keys/2.json 2-signed-by-ann.json "
                           "2-signed-by-bo.json"),
            runKeyListCombine },
        { QStringLiteral("key-list check"), QStringLiteral("check key lists as installations will follow them"),
            QStringLiteral(
                "Reads the list FIRST as trusted (a threshold of its own root keys must have signed it), then "
                "follows each --key-list in order as installations will: each the next version, signed by a "
                "threshold of the root keys of the list before it and of its own. Prints the newest version, when it "
                "expires, and each role's keys and threshold. A list that would be refused, or a newest list that "
                "has expired, ends it with the reason, as does a key that moves between the root role and an "
                "online one (release, timestamp) in either direction. Run it before uploading a list."),
            { keyListFile(QStringLiteral("trusted"), QStringLiteral("The list installations start from."),
                  QStringLiteral("FIRST")),
                keyListFile(QStringLiteral("key-list"),
                    QStringLiteral("A later list, in order of version; repeatable."), QStringLiteral("NEXT")) },
            { QStringLiteral("trusted") }, {},
            QStringLiteral("solvane-release key-list check --trusted keys/1.json --key-list keys/2.json"),
            runKeyListCheck, { QStringLiteral("key-list") } },
    };
}
