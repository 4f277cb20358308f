#pragma once

#include <QString>
#include <QUrl>

// Where the facility may fetch feeds, release notes and downloads from: https anywhere, plain
// http only to this machine (127.0.0.0/8, ::1, localhost), never with user info in the address.
// Returns an empty string when allowed, else why not, in words for a person.
QString whyUpdateUrlIsRefused(const QUrl &url);

// Whether the address names this machine, in any spelling the resolver reads as one (numeric forms
// as QUrl normalises them, which is how the resolver reads them too): localhost, 127.0.0.0/8, ::1,
// the unspecified 0.0.0.0 and ::, and their IPv4-mapped forms. Any local user can serve there.
bool isThisMachine(const QUrl &url);
