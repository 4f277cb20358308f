#pragma once

#include <QStringList>

class QCommandLineParser;

// What each command of solvane-release does, once its command line is checked (the options are
// its own, the required ones are there, the arguments are as many as it takes). Each prints its
// result on standard output and throws UpdateException, naming the file where one is at fault, when
// the work is refused or fails.
void runKeygen(const QCommandLineParser &options, const QStringList &arguments);
void runPublicKey(const QCommandLineParser &options, const QStringList &arguments);
void runSign(const QCommandLineParser &options, const QStringList &arguments);
void runAppcast(const QCommandLineParser &options, const QStringList &arguments);
void runAnnounce(const QCommandLineParser &options, const QStringList &arguments);
void runRefresh(const QCommandLineParser &options, const QStringList &arguments);
void runTimestamp(const QCommandLineParser &options, const QStringList &arguments);
void runDelta(const QCommandLineParser &options, const QStringList &arguments);
