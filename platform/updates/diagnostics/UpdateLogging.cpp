/*
 * Defines the logging categories with QtInfoMsg as their threshold, so debug messages stay off
 * until a logging rule enables them.
 */
#include "UpdateLogging.h"

Q_LOGGING_CATEGORY(lcUpdates, "solvane.updates", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUpdatesCheck, "solvane.updates.check", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUpdatesFeed, "solvane.updates.feed", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUpdatesInstall, "solvane.updates.install", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUpdatesDialogs, "solvane.updates.dialogs", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUpdatesProcess, "solvane.updates.process", QtInfoMsg)
