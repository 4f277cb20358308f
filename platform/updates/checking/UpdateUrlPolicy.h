#pragma once

#include <QString>
#include <QUrl>

// Where the facility may fetch feeds, release notes and downloads from: https anywhere, plain
// http only to this machine (127.0.0.0/8, ::1, localhost), never with user info in the address.
// Returns an empty string when allowed, else why not, in words for a person.
QString whyUpdateUrlIsRefused(const QUrl &url);
