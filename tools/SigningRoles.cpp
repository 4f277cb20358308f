#include "SigningRoles.h"

#include "KeyListDocuments.h"
#include "ReleaseKeys.h"
#include "SignatureCheck.h"
#include "UpdateException.h"

#include <QSet>
#include <sodium.h>

namespace {

// What a key of `role` is for, and so what to do with it instead.
QString whatTheRoleDoes(KeyRole role)
{
    switch (role) {
    case KeyRole::Root:
        return QStringLiteral("a root key signs key lists only, and stays offline");
    case KeyRole::Release:
        return QStringLiteral("a release key signs archives, deltas and the feed (appcast, announce, refresh, sign)");
    case KeyRole::Timestamp:
        return QStringLiteral("a timestamp key renews the feed's timestamp only (solvane-release timestamp, run by "
                              "the scheduled job)");
    }
    Q_UNREACHABLE();
    return {};
}

// Where a key of `role` comes from, for a publisher who gave the wrong one.
QString whereToGetOne(KeyRole role, const QString &listPath)
{
    return QStringLiteral("use a %1 key that %2 names (made with keygen --role %1, named to key-list new "
                          "--%1-key or --add-%1-key)")
        .arg(keyRoleName(role), listPath);
}

} // namespace

RoleKeyList readRoleKeyList(const QString &path)
{
    // A draft not yet signed by its root keys (or one signed by others) is no list installations
    // follow: what is signed under it would be refused, or vouched for on keys no root accepted.
    const KeyListDocument read = readKeyListFile(path);
    if (!read.list.roleSigned(KeyRole::Root, keyListSignedMessage(read.signedBytes), read.signatures))
        throw UpdateException(
            QStringLiteral("%1 (version %2) is not signed by %3 of its own root keys, so installations "
                           "do not follow it: give the published key list, or have the root holders "
                           "sign it first (key-list sign)")
                .arg(path)
                .arg(read.list.version)
                .arg(read.list.root.threshold));
    return { path, read.list };
}

qsizetype checkedRoleKeys(const RoleKeyList &keyList, const QStringList &privateKeyPaths, KeyRole role)
{
    const KeyList &list = keyList.list;
    const QString where = QStringLiteral("%1 (version %2)").arg(keyList.path).arg(list.version);
    QSet<QByteArray> distinct;
    for (const QString &keyPath : privateKeyPaths) {
        const QByteArray publicKey = decodeBase64Exactly(ReleaseKeys::publicKeyOf(keyPath), crypto_sign_PUBLICKEYBYTES);
        if (list.keys(role).publicKeys.contains(publicKey)) {
            distinct.insert(publicKey);
            continue;
        }
        for (const KeyRole other : { KeyRole::Root, KeyRole::Release, KeyRole::Timestamp }) {
            if (list.keys(other).publicKeys.contains(publicKey))
                throw UpdateException(QStringLiteral("The private key %1 is a %2 key of %3, not a %4 key: %5; %6")
                                          .arg(keyPath, keyRoleName(other), where, keyRoleName(role),
                                              whatTheRoleDoes(other), whereToGetOne(role, keyList.path)));
        }
        throw UpdateException(QStringLiteral("The private key %1 is not in %2, so installations that check by that key "
                                             "list would refuse what it signs; %3")
                                  .arg(keyPath, where, whereToGetOne(role, keyList.path)));
    }
    return distinct.size();
}
