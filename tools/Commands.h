#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

class QCommandLineParser;

// A positional argument of a command; each one it lists must be given exactly once, but the last
// may be `repeatable`: given once or more.
struct CommandArgument
{
    QString name;
    QString description;
    bool repeatable = false;
};

// One command of solvane-release (keygen, appcast, key-list sign, …): everything its help, its parser and its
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
    // Does the work once the command line is checked: prints its result, and throws UpdateException
    // when the work is refused or fails.
    void (*run)(const QCommandLineParser &options, const QStringList &arguments);
    // The options that may be given more than once, each time adding a value; any other given
    // twice would silently mean its last value, and is refused.
    QStringList repeatableOptions = {};
};

// Every command, in the order a release uses them.
const QList<Command> &releaseCommands();

// The command called `name` ("keygen", "key-list new"), or null.
const Command *findCommand(QStringView name);

// The commands of a group, such as key-list's new, sign, combine and check, named "key-list new" and
// so on; empty when `group` names no group.
QList<const Command *> commandsOfGroup(QStringView group);

// The commands that take the option `name` (without dashes), for saying where an option belongs.
QStringList commandsTakingOption(const QString &name);
