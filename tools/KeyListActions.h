#pragma once

#include <QStringList>

class QCommandLineParser;

// What the key list commands do, once their command line is checked (as CommandActions.h's).
// Each prints its result on standard output and throws UpdateException, naming the file at fault,
// when the work is refused or fails.
void runKeyListNew(const QCommandLineParser &options, const QStringList &arguments);
void runKeyListSign(const QCommandLineParser &options, const QStringList &arguments);
void runKeyListCombine(const QCommandLineParser &options, const QStringList &arguments);
void runKeyListCheck(const QCommandLineParser &options, const QStringList &arguments);
