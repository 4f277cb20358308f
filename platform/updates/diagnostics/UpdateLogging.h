#pragma once

#include <QLoggingCategory>

// The library's log, by part, so that an application can silence or raise each one with
// QT_LOGGING_RULES (for example "solvane.updates.*.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcUpdates) // solvane.updates: the facility and its calls
Q_DECLARE_LOGGING_CATEGORY(lcUpdatesCheck) // solvane.updates.check: checks, offers, staging
Q_DECLARE_LOGGING_CATEGORY(lcUpdatesFeed) // solvane.updates.feed: reading and choosing from feeds
Q_DECLARE_LOGGING_CATEGORY(lcUpdatesInstall) // solvane.updates.install: downloads and installs
Q_DECLARE_LOGGING_CATEGORY(lcUpdatesDialogs) // solvane.updates.dialogs: the prompt and its windows
Q_DECLARE_LOGGING_CATEGORY(lcUpdatesProcess) // solvane.updates.process: signals and relaunching
