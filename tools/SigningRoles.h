#pragma once

#include "KeyList.h"

#include <QString>
#include <QStringList>

// The private keys a command signs with, checked against the publisher's key list before it signs
// anything: a key used in a role the list does not give it would sign what installations that
// check by the list refuse, and a timestamp key (the one key an online host holds) must never sign
// a release.
struct RoleKeyList
{
    QString path; // where the list was read from, for messages
    KeyList list;
};

// The key list document at `path`, read as installations read it. Throws UpdateException naming it.
RoleKeyList readRoleKeyList(const QString &path);

// Refuses unless every private key in `privateKeyPaths` is one of `role`'s keys in the list: the
// message names the role the key has there, or says the list does not name it, and what to use
// instead. Returns how many distinct keys of the role they are. Throws UpdateException.
qsizetype checkedRoleKeys(const RoleKeyList &keyList, const QStringList &privateKeyPaths, KeyRole role);
