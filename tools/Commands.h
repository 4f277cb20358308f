#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

class QCommandLineParser;

// A positional argument of a command; each one it lists must be given exactly once.
struct CommandArgument
{
    QString name;
    QString description;
};

// One command of solvane-release (keygen, appcast, …): everything its help, its parser and its
// checks need, in one place, so that what --help says is what the parser takes.
struct Command
{
    QString name;
    QString summary; // one line, for the list of commands
    QString description; // what it does, for its own --help
    QList<QCommandLineOption> options; // only these are accepted
    QStringList requiredOptions; // the names of the options it cannot do without
    QList<CommandArgument> arguments;
    QString example;
    // Does the work once the command line is checked: prints its result, and throws UpdateError
    // when the work is refused or fails.
    void (*run)(const QCommandLineParser &options, const QStringList &arguments);
};

// Every command, in the order a release uses them.
const QList<Command> &releaseCommands();

// The command called `name`, or null.
const Command *findCommand(QStringView name);

// The commands that take the option `name` (without dashes), for saying where an option belongs.
QStringList commandsTakingOption(const QString &name);
