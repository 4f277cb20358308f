#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrl>

// Where the facility may fetch feeds, release notes and downloads from: https anywhere, plain
// http only to this machine's loopback (127.0.0.0/8, ::1, localhost), never with user info in the
// address. Returns an empty string when allowed, else why not, in words for a person. A name is
// allowed here by its spelling; where it really leads is checked when it is fetched
// (whyResolvedAddressesAreRefused).
QString whyUpdateUrlIsRefused(const QUrl &url);

// Why plain http must not go to `host`, which resolved to `addresses` just now; empty when every
// one of them is a loopback address. Even "localhost" and the names under it are only as local as
// the resolver keeps them: with only "files dns" configured, a name missing from /etc/hosts goes
// to a DNS server, which may point it anywhere.
QString whyResolvedAddressesAreRefused(const QString &host, const QList<QHostAddress> &addresses);

// Whether the address names this machine, in any spelling the resolver reads as one (numeric forms
// as QUrl normalises them, which is how the resolver reads them too): localhost, 127.0.0.0/8, ::1,
// the unspecified 0.0.0.0 and ::, and their IPv4-mapped forms. Any local user can serve there.
bool isThisMachine(const QUrl &url);
