/*
 * Turns the program's arguments into the run of one command and an exit status. runReleaseTool
 * settles help, the version and command groups by looking at the words themselves, finds the
 * command in the table and hands the remaining words to runCommand. That function parses them with
 * the command's own options, checks them against its table entry and only then calls its action.
 * Help that was asked for goes to standard output; errors go to standard error, and a usage error
 * adds guidance on where to read more.
 */
#include "CommandLine.h"

#include "CommandHelp.h"
#include "Commands.h"
#include "UpdateException.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <QCommandLineParser>

namespace {

// Writes UTF-8 whatever the locale. A failed write is not reported here: it marks the stream, and
// runCommand looks at that mark once a command has run.
void printOut(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// The text is passed as an argument to a fixed format, so a percent sign in a file name or an
// option prints as it is. The line break is added here.
void printError(const QString &text)
{
    std::fprintf(stderr, "solvane-release: %s\n", qPrintable(text));
}

// A command line that is not understood: what is wrong, then where to read how it goes.
ExitStatus usageError(const QString &message, const QString &guidance)
{
    // printError ends the message's line itself, while the guidance is written as given and has to
    // bring its own line breaks.
    printError(message);
    std::fputs(qPrintable(guidance), stderr);
    return ExitStatus::Usage;
}

ExitStatus usageErrorListingCommands(const QString &message)
{
    return usageError(message,
        commandList()
            + QStringLiteral("Run 'solvane-release COMMAND --help' for a command's options, 'solvane-release --help' "
                             "for more.\n"));
}

ExitStatus usageErrorOf(const Command &command, const QString &message)
{
    return usageError(message, QStringLiteral("Run 'solvane-release %1 --help' for its options.\n").arg(command.name));
}

QString quotedList(const QStringList &words)
{
    QStringList quoted;
    // The quotes keep an empty word or one with spaces visible in the message.
    for (const QString &word : words)
        quoted.append(QLatin1Char('\'') + word + QLatin1Char('\''));
    return quoted.join(QStringLiteral(", "));
}

QString dashed(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// Why `command` refuses the option `name`, saying where the option does belong.
QString whyOptionIsRefused(const Command &command, const QString &name)
{
    // Tested before the table is searched, so that this name gets its own advice in place of the
    // general answer.
    if (name == u"version")
        return QStringLiteral("%1 does not take --version: a release's version is now given with --release-version "
                              "(and solvane-release --version prints this tool's own version)")
            .arg(command.name);
    // With `sign --url X` the message names appcast among the commands that do have the option.
    const QStringList owners = commandsTakingOption(name);
    if (owners.isEmpty())
        return QStringLiteral("%1 has no option %2").arg(command.name, dashed(name));
    return QStringLiteral("%1 does not take %2 (an option of %3)")
        .arg(command.name, dashed(name), owners.join(QStringLiteral(", ")));
}

QString requiredOptionLabel(const Command &command, const QString &name)
{
    for (const QCommandLineOption &option : command.options) {
        if (option.names().contains(name))
            return dashed(name) + QLatin1Char(' ') + option.valueName();
    }
    return dashed(name);
}

// The checks run in a fixed order: help, unknown options, other parse errors, repeated options,
// surplus arguments, missing ones. The action therefore starts with the right options and number
// of arguments, but their values are still unchecked text.
ExitStatus runCommand(const Command &command, const QStringList &rest)
{
    QCommandLineParser parser;
    // "-private-key" is taken as "--private-key", not as the short options p, r, i, ….
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Shows this help."));
    parser.addOptions(command.options);
    parser.addOption(help);
    // The parser skips the first word as the program's name, so one has to be put in front of the
    // command's words.
    const bool parsed = parser.parse(QStringList { QStringLiteral("solvane-release ") + command.name } + rest);
    // Asked before any error is looked at, so `sign --help` works without the key and the archive
    // that sign requires.
    if (parser.isSet(help)) {
        printOut(commandHelp(command));
        return ExitStatus::Done;
    }
    // parse also fails on unknown options; taking them first gives the reasons built here instead
    // of the parser's general text. What is left for errorText is, for example, an option without
    // its value.
    if (!parser.unknownOptionNames().isEmpty()) {
        QStringList reasons;
        for (const QString &name : parser.unknownOptionNames())
            reasons.append(whyOptionIsRefused(command, name));
        return usageErrorOf(command, reasons.join(QStringLiteral("; ")));
    }
    if (!parsed)
        return usageErrorOf(command, QStringLiteral("%1: %2").arg(command.name, parser.errorText()));
    // Given twice, an option would silently mean its last value; only the command's repeatable ones may be.
    for (const QCommandLineOption &option : command.options) {
        // repeatableOptions has to hold an option's first name, since that is the one compared. An
        // option that was not given yields its default here, a single value for valid-for, and
        // passes.
        const QString name = option.names().constFirst();
        if (!command.repeatableOptions.contains(name) && parser.values(name).size() > 1)
            return usageErrorOf(command, QStringLiteral("%1 takes --%2 once").arg(command.name, name));
    }

    const QStringList arguments = parser.positionalArguments();
    const qsizetype expected = command.arguments.size();
    // When the last argument is repeatable, it takes whatever follows, and there is no upper
    // limit.
    const bool lastRepeats = expected > 0 && command.arguments.constLast().repeatable;
    if (arguments.size() > expected && !lastRepeats) {
        QStringList names;
        for (const CommandArgument &argument : command.arguments)
            names.append(argument.name);
        const QString takes = expected == 0 ? QStringLiteral("no arguments")
                                            : QStringLiteral("only %1").arg(names.join(QLatin1Char(' ')));
        return usageErrorOf(command,
            QStringLiteral("%1 takes %2; refusing %3").arg(command.name, takes, quotedList(arguments.mid(expected))));
    }
    QStringList missing;
    // A default does not make an option set, so a required option has to be typed.
    for (const QString &name : command.requiredOptions) {
        if (!parser.isSet(name))
            missing.append(requiredOptionLabel(command, name));
    }
    // Arguments fill their places from the left, so the missing ones are the tail of the list.
    // They join the missing options, and one message names everything.
    for (qsizetype i = arguments.size(); i < expected; ++i)
        missing.append(command.arguments[i].name);
    if (!missing.isEmpty()) {
        // `sign` with nothing after it gives "sign needs --private-key FILE and ARCHIVE".
        const QString list = missing.size() == 1
            ? missing.constFirst()
            : missing.mid(0, missing.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + missing.last();
        return usageErrorOf(command, QStringLiteral("%1 needs %2").arg(command.name, list));
    }

    // Only UpdateException becomes a message and the status Failed; another exception passes
    // through to the caller.
    try {
        command.run(parser, arguments);
    } catch (const UpdateException &error) {
        printError(error.message());
        return ExitStatus::Failed;
    }
    // What was printed (a public key, a signature) is the result: one that did not get out is a
    // failure, not a success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        printError(QStringLiteral("the result could not be written to standard output: %1")
                       .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return ExitStatus::Failed;
    }
    return ExitStatus::Done;
}

// The command named at the start of `words`: one word ("keygen"), or a group's name and one of its
// commands ("key-list new"). `named` is how many words name it.
const Command *commandNamedBy(const QStringList &words, qsizetype &named)
{
    named = 1;
    if (words.isEmpty())
        return nullptr;
    // A group's name standing alone is looked up as a command like any other word, with `named`
    // left at 1.
    if (commandsOfGroup(words.constFirst()).isEmpty() || words.size() < 2)
        return findCommand(words.constFirst());
    // Set before the lookup and kept when it finds nothing: a null result with 2 tells
    // runReleaseTool that the group is known and its command is not.
    named = 2;
    return findCommand(words[0] + QLatin1Char(' ') + words[1]);
}

// A group's name without one of its commands, or with one it does not have.
ExitStatus groupUsageError(const QString &group, const QString &message)
{
    return usageError(message, commandGroupHelp(group));
}

bool asksForHelp(const QString &word)
{
    return word == u"--help" || word == u"-h";
}

} // namespace

ExitStatus runReleaseTool(const QStringList &commandLine)
{
    const QStringList given = commandLine.mid(1);
    if (given.isEmpty())
        return usageErrorListingCommands(QStringLiteral("no command given"));
    const QString first = given.constFirst();
    if (first == u"help" || first == u"--help" || first == u"-h") {
        if (given.size() == 1) {
            printOut(toolHelp());
            return ExitStatus::Done;
        }
        qsizetype named = 0;
        const Command *command = commandNamedBy(given.mid(1), named);
        const bool isGroup = !commandsOfGroup(given[1]).isEmpty();
        if (isGroup && given.size() == 2) {
            printOut(commandGroupHelp(given[1]));
            return ExitStatus::Done;
        }
        // given[2] exists here, because a group's name with nothing after it has returned above.
        if (!command && isGroup)
            return groupUsageError(given[1], QStringLiteral("%1 has no command '%2'").arg(given[1], given[2]));
        if (!command)
            return usageErrorListingCommands(QStringLiteral("unknown command '%1'").arg(given[1]));
        // The 1 is the word help itself: in `help sign extra`, 3 words are more than 1 + 1, and
        // 'extra' is refused.
        if (given.size() > 1 + named)
            return usageErrorListingCommands(
                QStringLiteral("help takes one command; refusing %1").arg(quotedList(given.mid(1 + named))));
        printOut(commandHelp(*command));
        return ExitStatus::Done;
    }
    if (first == u"--version") {
        if (given.size() > 1)
            return usageErrorListingCommands(
                QStringLiteral("--version prints this tool's version and takes nothing more (refusing %1); a "
                               "release's version is given to appcast with --release-version")
                    .arg(quotedList(given.mid(1))));
        // The macro has to be a string literal, as it is joined with its neighbours at compile
        // time.
        printOut(QStringLiteral("solvane-release " SOLVANE_RELEASE_TOOL_VERSION "\n"));
        return ExitStatus::Done;
    }
    // Has to stay below the tests for help and --version, which may begin with a dash as well.
    if (first.startsWith(u'-'))
        return usageErrorListingCommands(
            QStringLiteral("give the command first, then its options: solvane-release COMMAND [OPTION]... (%1 came "
                           "first)")
                .arg(first));
    if (!commandsOfGroup(first).isEmpty()) {
        if (given.size() > 1 && asksForHelp(given[1])) {
            printOut(commandGroupHelp(first));
            return ExitStatus::Done;
        }
        // Past this point a group is followed by a word that is no option, so commandNamedBy reads
        // two words.
        if (given.size() == 1 || given[1].startsWith(u'-'))
            return groupUsageError(first, QStringLiteral("%1 needs one of its commands first").arg(first));
    }
    qsizetype named = 0;
    const Command *command = commandNamedBy(given, named);
    if (!command && named == 2)
        return groupUsageError(first, QStringLiteral("%1 has no command '%2'").arg(first, given[1]));
    if (!command)
        return usageErrorListingCommands(QStringLiteral("unknown command '%1'").arg(first));
    return runCommand(*command, given.mid(named));
}
