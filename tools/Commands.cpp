/*
 * Holds the table of the tool's commands, from which both the help and the check of the command
 * line are made. makeCommands joins this file's own entries with those of the key list, apt and
 * AppStream functions; small helper functions supply options that several entries share, so that
 * their wording and defaults stay the same. releaseCommands builds the table on its first call and
 * keeps it, and the lookups below walk through it in order. They hand out pointers into that one
 * table, so it must not change after it is built.
 */
#include "Commands.h"

#include "AppStreamCommands.h"
#include "AptCommands.h"
#include "CommandActions.h"
#include "KeyListCommands.h"

namespace {

// Shared by the commands that use an existing release key: public-key, sign, appcast, announce and
// refresh. keygen and timestamp declare an option of the same name themselves, because there the
// file must not exist yet or holds another kind of key. Having no default, it counts as given only
// when typed. The file mode is mere help text here; nothing in the table checks it.
QCommandLineOption signingKeyOption()
{
    return QCommandLineOption(QStringLiteral("private-key"),
        QStringLiteral("The release's private key file (made with keygen; mode 0600, owned by you)."),
        QStringLiteral("FILE"));
}

// The description is left to the caller because the commands treat a missing file differently: for
// appcast and announce the text says it is made, for refresh and timestamp it speaks of a feed
// already signed. The option shares its name with the appcast command without a clash, since
// commands and options are looked up separately.
QCommandLineOption feedOption(const QString &description)
{
    return QCommandLineOption(QStringLiteral("appcast"), description, QStringLiteral("FEED"));
}

// The default is text like a typed value, and help shows it as "Default: 14." after the
// description. The range stands only in the description: runCommand does not look at values, so
// 400 or a word reaches the command's action as typed. timestamp does not use this helper; its own
// option of the same name has the range 1 to 31 and the default 7.
QCommandLineOption validFor()
{
    return QCommandLineOption(QStringLiteral("valid-for"),
        QStringLiteral("How many days (1 to 366) the signed feed stays valid; run refresh before then."),
        QStringLiteral("DAYS"), QStringLiteral("14"));
}

// The word "repeatable" in the description has no effect by itself. An entry that uses this option
// must also name it in its last field, as appcast, announce and refresh do, or runCommand refuses
// the second key with "takes --also-sign-feed-with once".
QCommandLineOption alsoSignFeedWith()
{
    return QCommandLineOption(QStringLiteral("also-sign-feed-with"),
        QStringLiteral("Another private key that signs the feed too, while the release key is rotated; "
                       "repeatable."),
        QStringLiteral("FILE"));
}

// Optional in the entries that use this helper: sign, appcast, announce and refresh. timestamp
// cannot work without a list, so it declares its own key-list option, with a text on timestamp
// keys, and names it among its required ones.
QCommandLineOption releaseKeyList()
{
    return QCommandLineOption(QStringLiteral("key-list"),
        QStringLiteral("The publisher's key list (keys/N.json): every private key given must be one of its release "
                       "keys, or nothing is signed. Without it the keys are checked against no list, as builds that "
                       "pin one key check them."),
        QStringLiteral("LIST"));
}

// Without a value name this is a plain switch: the parser takes no value for it, and help shows
// the bare name. It goes with appcast, announce and refresh, the three commands here that sign a
// feed with the release key; timestamp leaves it out and so refuses it.
QCommandLineOption feedMoved()
{
    return QCommandLineOption(QStringLiteral("feed-moved"),
        QStringLiteral("FEED was signed with this key at another place and moved here: sign it although the key's "
                       "record of signed feeds does not place it here. Check first that it is the current feed, not "
                       "an older copy."));
}

// How an item describes its release to people, for appcast and announce alike.
QList<QCommandLineOption> itemDescription()
{
    // Joined to an entry's own options with +, so these appear in help after them and in this
    // order. Only what both commands accept belongs here: notes-link and notes-link-file stand in
    // appcast's own list, and announce therefore refuses them, naming appcast as a command that
    // takes them.
    return {
        QCommandLineOption(QStringLiteral("short-version"),
            QStringLiteral("The version as people read it (such as \"1.1 beta\"); shown in place of VERSION."),
            QStringLiteral("TEXT")),
        QCommandLineOption(QStringLiteral("title"),
            QStringLiteral("The item's title; \"Version VERSION\" when not given."), QStringLiteral("TEXT")),
        QCommandLineOption(QStringLiteral("notes"),
            QStringLiteral("A file of HTML release notes, carried in the signed feed."), QStringLiteral("FILE")),
    };
}

// What a new feed says of the application, for appcast and announce alike.
QList<QCommandLineOption> newFeedChannel(const QString &titleDefault)
{
    // titleDefault lands in the middle of a sentence, so it has to be a fragment without a capital
    // or a full stop. appcast can fall back on the name in the archive's manifest; announce has no
    // archive, and its text says the title is needed when FEED is missing. requiredOptions cannot
    // express such a condition, so runCommand lets an announce without a title through to its
    // action.
    return {
        QCommandLineOption(QStringLiteral("feed-title"),
            QStringLiteral("The title of a new FEED's channel: the application's name; %1. An existing FEED keeps "
                           "its own.")
                .arg(titleDefault),
            QStringLiteral("TEXT")),
        QCommandLineOption(QStringLiteral("feed-link"),
            QStringLiteral("The application's page, for a new FEED's channel."), QStringLiteral("URL")),
        QCommandLineOption(QStringLiteral("feed-description"),
            QStringLiteral("A sentence on the application, for a new FEED's channel."), QStringLiteral("TEXT")),
    };
}

// The publisher's controls an item can carry, for appcast and announce alike.
QList<QCommandLineOption> publisherControls()
{
    // Whether an option is required is decided by the entry and not by the option: link is
    // optional for appcast, while announce lists it in requiredOptions, as the page is all that
    // such an item offers. Neither option is named as repeatable, so runCommand accepts one
    // channel and one link at most.
    return {
        QCommandLineOption(QStringLiteral("channel"),
            QStringLiteral("Publishes to this channel only (such as beta): offered only to builds that follow it "
                           "(SOLVANE_UPDATE_CHANNELS); without it, to everyone."),
            QStringLiteral("NAME")),
        QCommandLineOption(QStringLiteral("link"),
            QStringLiteral("The release's https page, where people who install by hand download it."),
            QStringLiteral("URL")),
    };
}

// Entries are filled by position: name, summary, description, options, names of the required
// options, arguments, example, the function to run and, last, the names of the options that may be
// repeated. Empty braces before the example mean that the command takes no arguments. keygen,
// public-key, sign and delta stop at the function, so none of their options may carry two values.
QList<Command> makeCommands()
{
    // The fields of an entry depend on each other by name, and the compiler does not check it. A
    // required option that is missing from the entry's options could never be given, and
    // runCommand would report it as missing on every run. A repeatable option misspelt in the last
    // field would be refused the second time. h and help are not free for use, because runCommand
    // adds them to each command's parser after the entry's own options. The example is broken at
    // single spaces by shellLines, so it should hold no argument with a space in it.
    const QList<Command> releaseWork {
        { QStringLiteral("keygen"), QStringLiteral("make a new key pair; prints the public key"),
            QStringLiteral(
                "Makes a new Ed25519 key pair. The private key is written to FILE, which must not exist "
                "yet, with mode 0600, and is never printed. The public key is printed in base64. A release "
                "key (the default role): build the application with it (its own build setting for the update "
                "key, which sets UpdateFacility::Options::publicKey), "
                "and it installs only updates signed with this private key. Keep the private key off the "
                "web server, and keep a copy of it: without it no further update can be published to "
                "those installations. A key for the publisher's key list is made with --role, which says "
                "where that key lives: a root key offline, a release key where releases are signed, a "
                "timestamp key on the host of the scheduled job that renews the feed's timestamp (the "
                "timestamp command)."),
            { QCommandLineOption(QStringLiteral("private-key"),
                  QStringLiteral("Where to write the new private key; the file must not exist yet."),
                  QStringLiteral("FILE")),
                QCommandLineOption(QStringLiteral("role"),
                    QStringLiteral("What the key is for in the publisher's key list: root, release or timestamp. "
                                   "It changes only the advice printed on where the key lives."),
                    QStringLiteral("ROLE"), QStringLiteral("release")) },
            { QStringLiteral("private-key") }, {}, QStringLiteral("solvane-release keygen --private-key release.key"),
            runKeygen },
        { QStringLiteral("public-key"), QStringLiteral("print the public key of a private key"),
            QStringLiteral("Prints the base64 public key that belongs to the private key in FILE: the value of the "
                           "update key the application's build pins (UpdateFacility::Options::publicKey)."),
            { signingKeyOption() }, { QStringLiteral("private-key") }, {},
            QStringLiteral("solvane-release public-key --private-key release.key"), runPublicKey },
        { QStringLiteral("sign"), QStringLiteral("print an archive's signature and length"),
            QStringLiteral("Signs ARCHIVE with the private key and prints two lines: its base64 Ed25519 signature "
                           "and its length in bytes. appcast signs the archive itself; sign is for checking a "
                           "signature or writing an item by other means."),
            { signingKeyOption(), releaseKeyList() }, { QStringLiteral("private-key") },
            { { QStringLiteral("ARCHIVE"), QStringLiteral("The file to sign.") } },
            QStringLiteral("solvane-release sign --private-key release.key myapp-1.1.0-linux.tar.xz"), runSign },
        { QStringLiteral("appcast"), QStringLiteral("sign an archive, add its item to the feed and sign the feed"),
            QStringLiteral(
                "Signs ARCHIVE and adds its item to FEED, newest first, keeping the items it did not write; an item "
                "of the same version is replaced, and it says so. A missing FEED is started afresh, its channel "
                "titled with the application's name from ARCHIVE's manifest. ARCHIVE must be the release as clients "
                "install it: solvane-manifest.json at its top (as the bundle function solvane_add_update_bundle "
                "makes it) says VERSION, and the program it names is in ARCHIVE. It refuses what clients would "
                "refuse, ignore or misread: any other archive, a version that is not a release version, one that "
                "orders below an item published earlier, an address clients would not fetch, an unknown system. It "
                "reads what it wrote back with the client's own reader, signs the feed (valid for --valid-for days) "
                "and replaces FEED in one step. An existing FEED must be the one this key last signed there."),
            QList<QCommandLineOption> { signingKeyOption(),
                feedOption(QStringLiteral("The appcast file to write; made when missing.")),
                QCommandLineOption(QStringLiteral("release-version"),
                    QStringLiteral("The release's version, as installations compare it: numbers separated by dots, "
                                   "without leading zeros, optionally followed by a1, b1 or rc1 (1.2.3, 1.2.3rc1)."),
                    QStringLiteral("VERSION")),
                QCommandLineOption(QStringLiteral("url"),
                    QStringLiteral(
                        "Where ARCHIVE will be downloaded from: https, or plain http to this computer only."),
                    QStringLiteral("URL")),
                QCommandLineOption(QStringLiteral("notes-link"),
                    QStringLiteral("The address of release notes to link to in place of --notes; needs "
                                   "--notes-link-file."),
                    QStringLiteral("URL")),
                QCommandLineOption(QStringLiteral("notes-link-file"),
                    QStringLiteral("The document published at --notes-link; the signed item fixes its SHA-256, and "
                                   "clients show it only as published."),
                    QStringLiteral("FILE")),
                QCommandLineOption(QStringLiteral("os"), QStringLiteral("The system ARCHIVE is for: linux or windows."),
                    QStringLiteral("NAME"), QStringLiteral("linux")),
                QCommandLineOption(QStringLiteral("critical"), QStringLiteral("Marks the update critical.")),
                QCommandLineOption(QStringLiteral("installer-arguments"),
                    QStringLiteral("For a setup program (ARCHIVE ending in .exe): the arguments that run it silently, "
                                   "split at blanks (/S). An MSI (.msi) takes none: msiexec runs it with /qn."),
                    QStringLiteral("ARGUMENTS")),
                QCommandLineOption(QStringLiteral("per-machine"),
                    QStringLiteral("The MSI or setup program installs for every user (it needs an administrator): "
                                   "installations offer its page (--link) and never run it.")),
                QCommandLineOption(QStringLiteral("delta"),
                    QStringLiteral("A delta to this release, made with the delta command and published beside "
                                   "ARCHIVE (its address is --url's with the delta's file name); repeatable."),
                    QStringLiteral("FILE")),
                QCommandLineOption(QStringLiteral("phased-rollout"),
                    QStringLiteral("Rolls the release out in seven steps of SECONDS each: every installation "
                                   "belongs to one of seven groups, and group N is offered it N × SECONDS after "
                                   "publishing. Critical updates are never held back."),
                    QStringLiteral("SECONDS")),
                QCommandLineOption(QStringLiteral("minimum-autoupdate-version"),
                    QStringLiteral("Installations older than VERSION are told of the release and sent to its page "
                                   "(--link) instead of installing it."),
                    QStringLiteral("VERSION")),
                validFor(), alsoSignFeedWith(), releaseKeyList(), feedMoved(),
                QCommandLineOption(QStringLiteral("sign-unsigned-feed"),
                    QStringLiteral("Signs an existing FEED that has no signature yet, once, when moving to signed "
                                   "feeds; check what it holds first.")) }
                + itemDescription() + publisherControls()
                + newFeedChannel(QStringLiteral("the name in ARCHIVE's manifest when not given")),
            { QStringLiteral("private-key"), QStringLiteral("appcast"), QStringLiteral("release-version"),
                QStringLiteral("url") },
            { { QStringLiteral("ARCHIVE"), QStringLiteral("The release archive, exactly as it is published.") } },
            QStringLiteral("solvane-release appcast --private-key release.key --appcast dist/appcast.xml "
                           "--release-version 1.1.0 --url https://updates.example.org/dist/myapp-1.1.0-linux.tar.xz "
                           "--notes notes.html dist/myapp-1.1.0-linux.tar.xz"),
            runAppcast, { QStringLiteral("delta"), QStringLiteral("also-sign-feed-with") } },
        { QStringLiteral("announce"), QStringLiteral("announce a release that is installed by hand, with its page"),
            QStringLiteral("Adds an item to FEED that announces a release without an archive: installations are told "
                           "of it and offered its page (--link), and install it by hand. Otherwise as appcast: it "
                           "replaces an item of the same version, reads what it wrote back and signs FEED. A missing "
                           "FEED is started afresh, and needs --feed-title."),
            QList<QCommandLineOption> { signingKeyOption(),
                feedOption(QStringLiteral("The appcast file to write; made when missing.")),
                QCommandLineOption(QStringLiteral("release-version"),
                    QStringLiteral("The release's version, as installations compare it."), QStringLiteral("VERSION")),
                QCommandLineOption(QStringLiteral("critical"), QStringLiteral("Marks the release critical.")),
                validFor(), alsoSignFeedWith(), releaseKeyList(), feedMoved(),
                QCommandLineOption(QStringLiteral("sign-unsigned-feed"),
                    QStringLiteral("Signs an existing FEED that has no signature yet, once; check what it holds "
                                   "first.")) }
                + itemDescription() + publisherControls()
                + newFeedChannel(QStringLiteral("needed when FEED is missing")),
            { QStringLiteral("private-key"), QStringLiteral("appcast"), QStringLiteral("release-version"),
                QStringLiteral("link") },
            {},
            QStringLiteral("solvane-release announce --private-key release.key --appcast dist/appcast.xml "
                           "--release-version 2.0.0 --link https://example.org/download/2.0"),
            runAnnounce, { QStringLiteral("also-sign-feed-with") } },
        { QStringLiteral("refresh"), QStringLiteral("sign the unchanged feed again before it expires"),
            QStringLiteral(
                "Signs FEED again, unchanged, valid for --valid-for days from now. Installations refuse an "
                "expired feed, so run refresh from a scheduled job well before the feed's validity runs "
                "out. FEED must be signed by this key already, and be what this key last signed there (or moved there, "
                "with --feed-moved)."),
            { signingKeyOption(), feedOption(QStringLiteral("The signed appcast file to sign again.")), validFor(),
                alsoSignFeedWith(), releaseKeyList(), feedMoved() },
            { QStringLiteral("private-key"), QStringLiteral("appcast") }, {},
            QStringLiteral(
                "solvane-release refresh --private-key release.key --appcast dist/appcast.xml --valid-for 14"),
            runRefresh, { QStringLiteral("also-sign-feed-with") } },
        { QStringLiteral("timestamp"), QStringLiteral("renew the feed's timestamp with the timestamp key alone"),
            QStringLiteral(
                "Renews FEED's timestamp, the signed statement that installations which check by the publisher's key "
                "list need to accept it: for the feed's exact bytes, under LIST's version, valid for --valid-for days "
                "from now. It is the one command the scheduled job on the always-on host runs, and it needs no "
                "release key and takes none: every private key given must be a timestamp key of LIST, and together "
                "they must meet LIST's timestamp threshold. It refuses a feed the release keys of LIST have not "
                "signed, leaves the feed's bytes and release signatures exactly as they are, replaces any old "
                "timestamp, reads the result back as those installations do, and replaces FEED in one step. Run it "
                "again before the timestamp expires, and after every appcast, announce or refresh."),
            { QCommandLineOption(QStringLiteral("private-key"),
                  QStringLiteral("A timestamp key's private key file (made with keygen --role timestamp; mode 0600, "
                                 "owned by you)."),
                  QStringLiteral("FILE")),
                feedOption(QStringLiteral("The signed appcast file whose timestamp is renewed.")),
                QCommandLineOption(QStringLiteral("key-list"),
                    QStringLiteral("The publisher's newest key list (keys/N.json), which names the timestamp keys."),
                    QStringLiteral("LIST")),
                QCommandLineOption(QStringLiteral("also-sign-with"),
                    QStringLiteral("Another timestamp key, where LIST needs more than one to sign; repeatable."),
                    QStringLiteral("FILE")),
                QCommandLineOption(QStringLiteral("valid-for"),
                    QStringLiteral("How many days (1 to 31) the timestamp stays valid; run timestamp again before "
                                   "then."),
                    QStringLiteral("DAYS"), QStringLiteral("7")) },
            { QStringLiteral("private-key"), QStringLiteral("appcast"), QStringLiteral("key-list") }, {},
            QStringLiteral("solvane-release timestamp --private-key timestamp.key --appcast dist/appcast.xml "
                           "--key-list dist/keys/1.json --valid-for 7"),
            runTimestamp, { QStringLiteral("also-sign-with") } },
        { QStringLiteral("delta"), QStringLiteral("make a delta update from one release archive to the next"),
            QStringLiteral("Writes a delta that rebuilds the release of --to from an installed copy of the release "
                           "of --from: each file is reused, patched (a zstd patch against the installed file) or "
                           "carried whole. Both archives must be release archives of the application (each holds "
                           "solvane-manifest.json at its top, both of one name), --to of a later version than "
                           "--from. Prints what it reuses, patches and carries, and the delta's size. Publish the "
                           "delta beside the new archive and name it to appcast with --delta; an installation that "
                           "cannot use it takes the full archive."),
            { QCommandLineOption(QStringLiteral("from"),
                  QStringLiteral("The archive of the earlier release, the one installations have."),
                  QStringLiteral("ARCHIVE")),
                QCommandLineOption(
                    QStringLiteral("to"), QStringLiteral("The archive of the new release."), QStringLiteral("ARCHIVE")),
                QCommandLineOption(QStringLiteral("output"),
                    QStringLiteral("The delta file to write (replaced in one step if it exists; a link there is "
                                   "replaced, never followed)."),
                    QStringLiteral("FILE")) },
            { QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("output") }, {},
            QStringLiteral("solvane-release delta --from myapp-1.0.0-linux.tar.xz --to myapp-1.1.0-linux.tar.xz "
                           "--output myapp-1.0.0-to-1.1.0.delta"),
            runDelta },
    };
    // This order is the one in which help lists the commands and messages name the owners of an
    // option. Names have to be unique across all four lists: findCommand stops at the first match,
    // so a later entry of the same name would be listed but could not be run. A command of a group
    // carries the group in its name, with one space between, as in "key-list new".
    return releaseWork + keyListCommands() + aptCommands() + appStreamCommands();
}

} // namespace

// The table is built on the first call, not at program start, and later calls return the same
// object. findCommand and commandsOfGroup give out addresses of its elements, which stay valid
// because it is const and lives until the program ends; returning a copy here would leave those
// pointers dangling. makeCommands and the functions it calls must not call releaseCommands, since
// entering a static's initialisation again from within is undefined.
const QList<Command> &releaseCommands()
{
    static const QList<Command> commands = makeCommands();
    return commands;
}

// Matches the whole name, with case, so a grouped command is found by both of its words with one
// space between them. There are no abbreviations. The result is null when nothing matches, and
// callers have to test it; otherwise it points into the table and is not theirs to delete.
const Command *findCommand(QStringView name)
{
    for (const Command &command : releaseCommands()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

// A group is not declared anywhere: it exists as soon as one command's name starts with it and a
// space. runReleaseTool relies on this and takes an empty result to mean that the word is no
// group.
QList<const Command *> commandsOfGroup(QStringView group)
{
    QList<const Command *> commands;
    // The loop variable has to stay a reference, as the address of a copy would be dead after each
    // turn.
    for (const Command &command : releaseCommands()) {
        // The space rules out names that merely begin alike: for "key", the command keygen has a g
        // at index 3 and is left out, while for "key-list" the name "key-list new" has its space
        // at index 8 and belongs. The size is compared first because a name equal to the group,
        // such as "sign" for "sign", has no character at that index.
        if (command.name.startsWith(group) && command.name.size() > group.size()
            && command.name[group.size()] == QLatin1Char(' '))
            commands.append(&command);
    }
    return commands;
}

// `name` comes without its dashes, the way the parser reports an unknown option. An empty result
// means that no command has it, and whyOptionIsRefused then words its message differently. h and
// help are not found, since the table does not hold them.
QStringList commandsTakingOption(const QString &name)
{
    QStringList names;
    for (const Command &command : releaseCommands()) {
        for (const QCommandLineOption &option : command.options) {
            // Each name of an option counts, so an alias would be found too. For "feed-moved" the
            // entries above give appcast, announce and refresh, in that order.
            if (option.names().contains(name))
                names.append(command.name);
        }
    }
    return names;
}
