/*
 * Carries out the key-list commands that make, sign, merge and check the lists naming the root,
 * release and timestamp keys. runKeyListNew writes an unsigned list, from named keys or from the
 * list before it; holders of root keys add signatures with runKeyListSign, to one file in turn or
 * to copies that runKeyListCombine merges; runKeyListCheck follows the finished lists from a
 * trusted first one. Signatures cover the signed bytes as read from the file, so signing and
 * combining pass those on unchanged. The commands share no state but the files.
 */
#include "KeyListActions.h"

#include "FeedSignature.h"
#include "KeyListDocuments.h"
#include "KeyListRotation.h"
#include "ReleaseKeys.h"
#include "SignatureCheck.h"
#include "UpdateException.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <QTimeZone>
#include <sodium.h>

namespace {

constexpr KeyRole kRoles[] = { KeyRole::Root, KeyRole::Release, KeyRole::Timestamp };

RoleKeys &keysOf(KeyList &list, KeyRole role)
{
    switch (role) {
    case KeyRole::Root:
        return list.root;
    case KeyRole::Release:
        return list.release;
    case KeyRole::Timestamp:
        return list.timestamp;
    }
    Q_UNREACHABLE();
    return list.root;
}

void print(const QString &text)
{
    // UTF-8 whatever the locale, written by length and not as a format string, so a % in a path
    // stays as it is.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

// A raw public key given on the command line in base64, as keygen prints it.
QByteArray publicKeyOption(const QString &option, const QString &value)
{
    const QByteArray base64 = value.toLatin1();
    if (const QString why = whyPublicKeyIsUnusable(base64); !why.isEmpty())
        throw UpdateException(
            QStringLiteral("--%1 %2 is not a public key as keygen prints it: %3").arg(option, value, why));
    return decodeBase64Exactly(base64, crypto_sign_PUBLICKEYBYTES);
}

qint64 wholeNumberOption(const QCommandLineParser &options, const QString &name)
{
    bool valid = false;
    // toLongLong clears `valid` on text, on an empty value and on overflow, so all three end in
    // the same refusal as 0 or -5.
    const qint64 number = options.value(name).toLongLong(&valid);
    if (!valid || number < 1)
        throw UpdateException(QStringLiteral("--%1 must be a whole number from 1 up").arg(name));
    return number;
}

QDateTime expiryOf(const QCommandLineParser &options)
{
    const bool hasDate = options.isSet(QStringLiteral("expires"));
    // Equal means both given or neither, and both cases are refused.
    if (hasDate == options.isSet(QStringLiteral("valid-for")))
        throw UpdateException(
            QStringLiteral("give one of --expires DATE and --valid-for DAYS: until when the list holds"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QDateTime expires;
    if (hasDate) {
        // Checked before parsing, as Qt::ISODate takes looser forms, such as a time without a
        // zone, which would be read as local time.
        static const QRegularExpression form(
            QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}(T[0-9]{2}:[0-9]{2}:[0-9]{2}Z)?$"));
        const QString text = options.value(QStringLiteral("expires"));
        // Ten characters are a date alone, taken as midnight UTC at its start: 2027-12-16 ends the
        // list as that day begins. 2027-02-30 fits the pattern, but gives an invalid date and is
        // refused below.
        if (form.match(text).hasMatch())
            expires = text.size() == 10 ? QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0), QTimeZone::utc())
                                        : QDateTime::fromString(text, Qt::ISODate);
        if (!expires.isValid())
            throw UpdateException(
                QStringLiteral("--expires must be a date in UTC, 2027-12-16 or 2027-12-16T12:00:00Z"));
        if (expires <= now)
            throw UpdateException(
                QStringLiteral("--expires %1 has passed; installations would refuse the list").arg(text));
    } else {
        // Far enough for any root list; a count beyond it would wrap to a date long past.
        constexpr qint64 kLongestValidityDays = 3660;
        bool valid = false;
        const qint64 days = options.value(QStringLiteral("valid-for")).toLongLong(&valid);
        if (!valid || days < 1 || days > kLongestValidityDays)
            throw UpdateException(QStringLiteral("--valid-for must be a whole number of days from 1 to %1 (ten years)")
                                      .arg(kLongestValidityDays));
        expires = now.addDays(days);
    }
    // The list holds whole seconds.
    return QDateTime::fromSecsSinceEpoch(expires.toSecsSinceEpoch()).toUTC();
}

// A list as the tool was given it: the file it came from names it in what the tool says.
struct GivenKeyList
{
    KeyList list;
    QString path;
};

// Refuses lists that move a key between the root role and an online one (release, timestamp),
// in either direction and however far apart in `chain` (oldest first). A root key is kept offline
// because whoever holds a threshold of them names every other key: once on an online host, it is
// as safe as that host; and a key that has been on one may have been copied there.
void refuseKeysChangingRoles(const QList<GivenKeyList> &chain)
{
    // Each pair of lists is compared, not neighbours alone: a key that is root in version 1, gone
    // in version 2 and a release key in version 3 is found when `later` is 2 and `earlier` is 0. A
    // move between release and timestamp passes, as both are online.
    for (qsizetype later = 0; later < chain.size(); ++later) {
        for (qsizetype earlier = 0; earlier < later; ++earlier) {
            for (const KeyRole online : { KeyRole::Release, KeyRole::Timestamp }) {
                for (const QByteArray &key : chain[later].list.keys(online).publicKeys) {
                    if (chain[earlier].list.root.publicKeys.contains(key))
                        throw UpdateException(
                            QStringLiteral("%1 is a root key in %2; a root key never becomes a %3 key (as in %4), "
                                           "which is kept online: make a new one with keygen --role %3")
                                .arg(QString::fromLatin1(key.toBase64()), chain[earlier].path, keyRoleName(online),
                                    chain[later].path));
                }
                for (const QByteArray &key : chain[later].list.root.publicKeys) {
                    if (chain[earlier].list.keys(online).publicKeys.contains(key))
                        throw UpdateException(
                            QStringLiteral("%1 is a %2 key in %3; a root key must be one that was never "
                                           "kept online: make a new one with keygen --role root")
                                .arg(QString::fromLatin1(key.toBase64()), keyRoleName(online), chain[earlier].path));
                }
            }
        }
    }
}

// The previous list, changed by --add-ROLE-key and --remove-ROLE-key; its version plus one.
KeyList changedList(const QCommandLineParser &options, const QString &fromPath, KeyList list)
{
    // These would contradict the list given. The threshold options are let through, as
    // runKeyListNew applies them to either kind of list.
    for (const QString &name : { QStringLiteral("version"), QStringLiteral("root-key"), QStringLiteral("release-key"),
             QStringLiteral("timestamp-key") }) {
        if (options.isSet(name))
            throw UpdateException(QStringLiteral("--%1 does not go with --from, which gives the keys and the version; "
                                                 "change keys with --add-ROLE-key and --remove-ROLE-key")
                                      .arg(name));
    }
    // `list` is a copy, so the caller still has the previous list to compare with. Its document
    // holds the previous list's bytes, which no longer match once the version and keys change.
    list.document.clear();
    ++list.version;
    for (const KeyRole role : kRoles) {
        RoleKeys &keys = keysOf(list, role);
        const QString removeOption = QStringLiteral("remove-%1-key").arg(keyRoleName(role));
        for (const QString &value : options.values(removeOption)) {
            // removeOne tells whether the key was there, so a mistyped key or a wrong role stops
            // the command. Removals come before additions, so a key both removed and added in one
            // command stays, at the end.
            if (!keys.publicKeys.removeOne(publicKeyOption(removeOption, value)))
                throw UpdateException(
                    QStringLiteral("%1 lists no %2 key %3 to remove").arg(fromPath, keyRoleName(role), value));
        }
        const QString addOption = QStringLiteral("add-%1-key").arg(keyRoleName(role));
        for (const QString &value : options.values(addOption))
            keys.publicKeys.append(publicKeyOption(addOption, value));
    }
    return list;
}

// A first list, every key named.
KeyList namedList(const QCommandLineParser &options)
{
    for (const KeyRole role : kRoles) {
        for (const QString &change : { QStringLiteral("add"), QStringLiteral("remove") }) {
            const QString name = QStringLiteral("%1-%2-key").arg(change, keyRoleName(role));
            if (options.isSet(name))
                throw UpdateException(QStringLiteral("--%1 changes the list given with --from; without it, name every "
                                                     "key with --%2-key")
                                          .arg(name, keyRoleName(role)));
        }
    }
    // Gathered before refusing, so one error names every missing option. The release and timestamp
    // thresholds are not asked for: they default to 1 below.
    QStringList missing;
    for (const QString &name : { QStringLiteral("version"), QStringLiteral("root-key"),
             QStringLiteral("root-threshold"), QStringLiteral("release-key"), QStringLiteral("timestamp-key") }) {
        if (!options.isSet(name))
            missing.append(QStringLiteral("--") + name);
    }
    if (!missing.isEmpty())
        throw UpdateException(QStringLiteral("a new key list needs %1, or --from the list before it")
                                  .arg(missing.join(QStringLiteral(", "))));
    KeyList list;
    list.version = wholeNumberOption(options, QStringLiteral("version"));
    for (const KeyRole role : kRoles) {
        const QString option = QStringLiteral("%1-key").arg(keyRoleName(role));
        RoleKeys &keys = keysOf(list, role);
        for (const QString &value : options.values(option))
            keys.publicKeys.append(publicKeyOption(option, value));
        // Stands for release and timestamp unless their threshold option is given. The root
        // threshold was required above, and runKeyListNew sets it after this returns.
        keys.threshold = 1;
    }
    return list;
}

QString stateOfSigning(
    const KeyList &list, const QString &name, const QByteArray &message, const QList<KeySignature> &signatures)
{
    // Counts just the root keys of `list`, so the same signatures can give different answers for
    // two lists. With three root keys, a threshold of 2 and one signature that holds, the text
    // says that 1 of the 3 root keys signed and 2 must. It reports and refuses nothing.
    const qsizetype signers = signersAmong(list.root, message, signatures);
    return QStringLiteral("%1 of the %2 root keys of %3 (version %4) signed it; %5 must")
        .arg(signers)
        .arg(list.root.publicKeys.size())
        .arg(name)
        .arg(list.version)
        .arg(list.root.threshold);
}

// The list at `trustedPath`, trusted as installations built with it trust it, and each list at
// `laterPaths` followed from it in order as they follow them; refused, naming the file, where they
// would refuse it or where a key changes roles.
QList<GivenKeyList> walkedKeyLists(const QString &trustedPath, const QStringList &laterPaths)
{
    const KeyListDocument first = readKeyListFile(trustedPath);
    const QByteArray message = keyListSignedMessage(first.signedBytes);
    // The first list has no list before it to vouch for it, so its own root keys must have signed
    // it up to their threshold. Which file to start from remains the caller's choice.
    if (!first.list.roleSigned(KeyRole::Root, message, first.signatures))
        throw UpdateException(
            QStringLiteral("%1 cannot be trusted: %2")
                .arg(trustedPath, stateOfSigning(first.list, trustedPath, message, first.signatures)));
    QList<GivenKeyList> chain { { first.list, trustedPath } };
    for (const QString &path : laterPaths) {
        const KeyListDocument next = readKeyListFile(path);
        try {
            // Each list is judged by the one accepted just before it, so `laterPaths` must run in
            // order: from version 1, give version 2 and then 3.
            chain.append({ nextTrustedKeyList(chain.constLast().list, next.list.document), path });
        } catch (const UpdateException &error) {
            throw UpdateException(QStringLiteral("%1: %2").arg(path, error.message()));
        }
    }
    refuseKeysChangingRoles(chain);
    return chain;
}

// Each role's keys and threshold, a line each, as a holder checks them before signing.
QStringList rolesOf(const KeyList &list)
{
    QStringList lines;
    for (const KeyRole role : kRoles) {
        const RoleKeys &keys = list.keys(role);
        lines.append(QStringLiteral("%1 keys, %2 of %3 must sign:")
                         .arg(keyRoleName(role))
                         .arg(keys.threshold)
                         .arg(keys.publicKeys.size()));
        for (const QByteArray &publicKey : keys.publicKeys)
            lines.append(QStringLiteral("  ") + QString::fromLatin1(publicKey.toBase64()));
    }
    return lines;
}

// What a list changes from the one before it: the keys each role gains and loses, and its threshold.
QStringList changesFrom(const KeyList &previous, const KeyList &list)
{
    QStringList lines;
    // Keys are compared as sets within a role, so a new order alone is no change. A replaced key
    // shows as one added and one removed; a key moved from release to timestamp is removed under
    // one role and added under the other.
    for (const KeyRole role : kRoles) {
        const RoleKeys &before = previous.keys(role);
        const RoleKeys &after = list.keys(role);
        for (const QByteArray &key : after.publicKeys) {
            if (!before.publicKeys.contains(key))
                lines.append(
                    QStringLiteral("  adds the %1 key %2").arg(keyRoleName(role), QString::fromLatin1(key.toBase64())));
        }
        for (const QByteArray &key : before.publicKeys) {
            if (!after.publicKeys.contains(key))
                lines.append(QStringLiteral("  removes the %1 key %2")
                                 .arg(keyRoleName(role), QString::fromLatin1(key.toBase64())));
        }
        if (before.threshold != after.threshold)
            lines.append(QStringLiteral("  changes the %1 threshold from %2 to %3")
                             .arg(keyRoleName(role))
                             .arg(before.threshold)
                             .arg(after.threshold));
    }
    if (lines.isEmpty())
        lines.append(QStringLiteral("  changes no key"));
    return lines;
}

} // namespace

void runKeyListNew(const QCommandLineParser &options, const QStringList &)
{
    const QString output = options.value(QStringLiteral("output"));
    const QString fromPath = options.value(QStringLiteral("from"));
    std::optional<KeyList> previous;
    if (options.isSet(QStringLiteral("from")))
        previous = readKeyListFile(fromPath).list;
    // The keys are settled first; thresholds and expiry follow from the same options for both
    // kinds of list. With --from, a threshold not named stays as it was, but the expiry must be
    // given anew.
    KeyList list = previous ? changedList(options, fromPath, *previous) : namedList(options);
    // Caught before anything is written. Only the two neighbours are seen here; runKeyListSign,
    // given --trusted, compares the whole chain.
    if (previous)
        refuseKeysChangingRoles({ { *previous, fromPath }, { list, output } });
    for (const KeyRole role : kRoles) {
        const QString option = QStringLiteral("%1-threshold").arg(keyRoleName(role));
        if (options.isSet(option))
            keysOf(list, role).threshold = wholeNumberOption(options, option);
    }
    list.expires = expiryOf(options);
    // A feed carries the release signatures beside its timestamp, kMostFeedSignatures in all: a
    // release threshold above what fits would leave no feed that installations accept.
    if (list.release.threshold > kMostFeedSignatures - 1)
        throw UpdateException(
            QStringLiteral("%1 was not written: a release threshold of %2 is more than the %3 release "
                           "signatures a feed carries beside its timestamp")
                .arg(output)
                .arg(list.release.threshold)
                .arg(kMostFeedSignatures - 1));

    QByteArray document;
    try {
        document = composeKeyListDocument(keyListSignedBytes(list), {});
    } catch (const UpdateException &error) {
        throw UpdateException(
            QStringLiteral("%1 was not written, as installations would refuse it: %2").arg(output, error.message()));
    }
    // Existing::Refuse, where sign and combine replace: the name may already hold a list that
    // others have signed.
    writeKeyListFile(output, document, FileReplacement::Existing::Refuse);
    // A list that follows another needs the old root keys' consent and its own. With a threshold
    // of 2 in version 4 and 3 in the new list, the text asks for "2 of the root keys of version 4
    // and 3 of its own". A key that is root in both counts towards both.
    const QString signers = previous ? QStringLiteral("%1 of the root keys of version %2 and %3 of its own")
                                           .arg(previous->root.threshold)
                                           .arg(previous->version)
                                           .arg(list.root.threshold)
                                     : QStringLiteral("%1 of its root keys").arg(list.root.threshold);
    print(QStringLiteral("wrote key list version %1 to %2, valid until %3, unsigned; it needs the signatures of %4 "
                         "(key-list sign)")
              .arg(list.version)
              .arg(output, list.expires.toString(Qt::ISODate), signers));
}

// Works in this order: read the list, establish the one before it, check that the key may sign,
// show what is signed, then sign and write. A refusal in the first three steps leaves the file
// untouched.
void runKeyListSign(const QCommandLineParser &options, const QStringList &)
{
    const QString keyPath = options.value(QStringLiteral("private-key"));
    const QString listPath = options.value(QStringLiteral("key-list"));
    const KeyListDocument document = readKeyListFile(listPath);
    // The list before this one, as installations reached it: from the list they start from, through
    // the lists between. A copy handed over with the file proves nothing, as anyone can sign a list
    // with keys of their own, and against such a copy a large change can look like a small one.
    std::optional<GivenKeyList> previous;
    if (options.isSet(QStringLiteral("previous")) && !options.isSet(QStringLiteral("trusted")))
        throw UpdateException(QStringLiteral("--previous needs --trusted FIRST, the list installations start from: the "
                                             "list before %1 is shown as installations reach it from there")
                                  .arg(listPath));
    if (options.isSet(QStringLiteral("trusted"))) {
        QList<GivenKeyList> chain
            = walkedKeyLists(options.value(QStringLiteral("trusted")), options.values(QStringLiteral("previous")));
        // A copy, so appending to `chain` below does not change it. Without --previous it is the
        // trusted list itself.
        previous = chain.constLast();
        // From trusted version 3 with version 4 given as --previous, the file must be version 5; 4
        // would be a repeat and 6 a gap.
        if (previous->list.version + 1 != document.list.version)
            throw UpdateException(
                QStringLiteral("%1 is version %2, not the version after %3 (version %4), the newest list "
                               "reached from --trusted; installations follow lists one version at a "
                               "time: give the lists between with --previous")
                    .arg(listPath)
                    .arg(document.list.version)
                    .arg(previous->path)
                    .arg(previous->list.version));
        // The list to sign joins only for the role check; it need not have its signatures yet,
        // which walkedKeyLists would demand.
        chain.append({ document.list, listPath });
        refuseKeysChangingRoles(chain);
    }
    const QString previousPath = previous ? previous->path : QString();

    // Kept in both forms: the lists hold keys as raw bytes to compare with, while a new signature
    // entry takes the base64 text.
    const QByteArray publicKeyBase64 = ReleaseKeys::publicKeyOf(keyPath);
    const QByteArray publicKey = decodeBase64Exactly(publicKeyBase64, crypto_sign_PUBLICKEYBYTES);
    const bool rootOfList = document.list.root.publicKeys.contains(publicKey);
    const bool rootOfPrevious = previous && previous->list.root.publicKeys.contains(publicKey);
    // A root key of either list may sign. One being removed is no longer in the new list, yet its
    // signature counts towards the old list's threshold; without --trusted the old list is
    // unknown, and such a key is refused.
    if (!rootOfList && !rootOfPrevious) {
        QString where = QStringLiteral("%1 (version %2)").arg(listPath).arg(document.list.version);
        if (previous)
            where = QStringLiteral("%1 nor of %2 (version %3)").arg(where, previousPath).arg(previous->list.version);
        QString role;
        for (const KeyRole other : { KeyRole::Release, KeyRole::Timestamp }) {
            if (document.list.keys(other).publicKeys.contains(publicKey))
                role = QStringLiteral(" (it is a %1 key there, which signs no key list)").arg(keyRoleName(other));
        }
        throw UpdateException(
            QStringLiteral("The private key %1 is not a root key of %2%3; only root keys sign key lists")
                .arg(keyPath, where, role));
    }

    // What this key vouches for, shown before it signs: the file travels between holders, and each
    // checks what it says rather than trusting whoever handed it on.
    print(QStringLiteral("signing key list version %1 (%2), valid until %3:")
              .arg(document.list.version)
              .arg(listPath, document.list.expires.toString(Qt::ISODate)));
    for (const QString &line : rolesOf(document.list))
        print(line);
    if (previous) {
        print(QStringLiteral("against version %1 (%2), it:").arg(previous->list.version).arg(previousPath));
        for (const QString &line : changesFrom(previous->list, document.list))
            print(line);
    } else if (document.list.version > 1) {
        print(QStringLiteral("not compared with the list before it: with --trusted FIRST (and --previous for each "
                             "list between) it shows what this list changes"));
    }

    // Made from the bytes read, not from a list composed anew, so the signatures of earlier
    // holders still hold beside this one.
    const QByteArray message = keyListSignedMessage(document.signedBytes);
    QList<KeySignature> signatures = document.signatures;
    // Naming this key is not enough: the entry must also hold for these bytes, or a damaged one
    // would stop the holder from signing again.
    const bool alreadySigned = std::any_of(signatures.cbegin(), signatures.cend(),
        [&](const KeySignature &entry) { return signerOf(entry) == publicKey && signatureHolds(message, entry); });
    if (alreadySigned) {
        std::fprintf(
            stderr, "solvane-release: %s is signed by this key already; it is left as it is\n", qPrintable(listPath));
    } else {
        // An entry of this key that does not hold (damaged on the way) is replaced, not kept beside.
        signatures.removeIf([&](const KeySignature &entry) { return signerOf(entry) == publicKey; });
        signatures.append({ publicKeyBase64, ReleaseKeys::signBytes(keyPath, message) });
        writeKeyListFile(
            listPath, composeKeyListDocument(document.signedBytes, signatures), FileReplacement::Existing::Replace);
    }
    // `signatures` includes any new entry. It is counted against each list in turn, since
    // following from the previous list needs that list's root threshold as well as this one's.
    print(stateOfSigning(document.list, listPath, message, signatures));
    if (previous)
        print(stateOfSigning(previous->list, previousPath, message, signatures));
}

// Merges the signatures of holders who each signed a copy of their own. `copies` must not be
// empty, as the first sets which list is being combined; it is read again in the loop so that its
// own signatures are taken too.
void runKeyListCombine(const QCommandLineParser &options, const QStringList &copies)
{
    const KeyListDocument first = readKeyListFile(copies.constFirst());
    const QByteArray message = keyListSignedMessage(first.signedBytes);
    QList<KeySignature> combined;
    for (const QString &copy : copies) {
        const KeyListDocument document = readKeyListFile(copy);
        // The signatures lie outside the compared bytes, so copies signed by different holders
        // match, while a difference in what they signed is refused.
        if (document.signedBytes != first.signedBytes)
            throw UpdateException(QStringLiteral("%1 signs another list than %2 (version %3 there, %4 here); combine "
                                                 "copies of one list only")
                                      .arg(copy, copies.constFirst())
                                      .arg(first.list.version)
                                      .arg(document.list.version));
        for (const KeySignature &entry : document.signatures) {
            const QByteArray signer = signerOf(entry);
            const bool known = std::any_of(
                combined.cbegin(), combined.cend(), [&](const KeySignature &kept) { return signerOf(kept) == signer; });
            // The first entry of a signer that holds is kept. A damaged one does not mark the
            // signer as known, so a good one in a later copy still counts: A and a damaged B in
            // one copy, B and C in the next, give A, B and C. Entries of keys outside this list's
            // root role stay too, as they may come from root keys of the list before it.
            if (!known && signatureHolds(message, entry))
                combined.append(entry);
        }
    }
    const QString output = options.value(QStringLiteral("output"));
    // Written only after the copies are read, so the output may be one of them. Too few signatures
    // are no error here: the printed state shows how far the list has come.
    writeKeyListFile(output, composeKeyListDocument(first.signedBytes, combined), FileReplacement::Existing::Replace);
    print(QStringLiteral("wrote %1 with %2 signatures; %3")
              .arg(output)
              .arg(combined.size())
              .arg(stateOfSigning(first.list, output, message, combined)));
}

void runKeyListCheck(const QCommandLineParser &options, const QStringList &)
{
    const QList<GivenKeyList> chain
        = walkedKeyLists(options.value(QStringLiteral("trusted")), options.values(QStringLiteral("key-list")));
    const KeyList &newest = chain.constLast().list;
    const QString &newestPath = chain.constLast().path;
    try {
        // The callback answers that there is no later list, whatever version is asked for, so
        // `newest` is judged as it stands at the present time. walkedKeyLists is given no time, so
        // this call is where the clock comes in.
        newestTrustedKeyList(
            newest, [](qint64) { return std::optional<QByteArray>(); }, QDateTime::currentDateTimeUtc());
    } catch (const UpdateException &error) {
        throw UpdateException(QStringLiteral("%1: %2").arg(newestPath, error.message()));
    }

    // Reached only when no list was refused, so this line in the output means the whole chain was
    // accepted.
    print(QStringLiteral("newest key list: version %1 (%2), valid until %3")
              .arg(newest.version)
              .arg(newestPath, newest.expires.toString(Qt::ISODate)));
    for (const QString &line : rolesOf(newest))
        print(line);
}
