/*
 * Builds the tool's help as plain strings from the command table and leaves printing to the
 * caller. Descriptions pass through wrapped, which breaks lines between words at 80 columns; entry
 * sets a label column in front of them, and shellLines breaks an example so that a shell still
 * reads it as one command. The functions outside the namespace join these pieces, and both the
 * tool's help and a command's help end with the exit status. Nothing is kept between calls, so a
 * change to the table shows in the help by itself.
 */
#include "CommandHelp.h"

#include "Commands.h"

namespace {

constexpr qsizetype kWidth = 80;
// entry puts two spaces before a label and wants at least two after it, so a label of up to 26
// characters shares its line with the description.
constexpr qsizetype kDescriptionColumn = 30;
constexpr qsizetype kCommandColumn = 20; // "  key-list combine" and a space

// `text` in lines of at most kWidth characters: the first goes on after `firstColumn` characters
// already written, the others start with `indent` spaces.
QString wrapped(const QString &text, qsizetype indent, qsizetype firstColumn)
{
    QString result;
    qsizetype column = firstColumn;
    // Tells of words written by this call only, so the first word follows the caller's text
    // without a space or a line break, whatever its length.
    bool lineHasWords = false;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the joining space: at column 75 a word of 4 characters ends at 80 and stays,
        // one of 5 moves down. A word wider than the line overruns it and is not cut.
        if (lineHasWords && column + 1 + word.size() > kWidth) {
            result += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
            column = indent;
            lineHasWords = false;
        }
        if (lineHasWords) {
            result += QLatin1Char(' ');
            ++column;
        }
        result += word;
        column += word.size();
        lineHasWords = true;
    }
    return result;
}

QString paragraph(const QString &text)
{
    return wrapped(text, 0, 0) + QLatin1Char('\n');
}

// An option as it is typed: "-h, --help", "--private-key FILE".
QString optionLabel(const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &name : option.names())
        names.append((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
    QString label = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        label += QLatin1Char(' ') + option.valueName();
    return label;
}

// "  LABEL   description", the description in its own column, on the next line when the label is long.
QString entry(const QString &label, const QString &description, qsizetype column = kDescriptionColumn)
{
    QString line = QStringLiteral("  ") + label;
    // "--also-sign-feed-with FILE" makes a line of 28, which leaves exactly the two spaces before
    // column 30; one character more and the description starts on the next line.
    if (line.size() + 2 > column)
        line += QLatin1Char('\n') + QString(column, QLatin1Char(' '));
    else
        line += QString(column - line.size(), QLatin1Char(' '));
    // Either branch has brought the text to `column`, which is why it serves as both the indent
    // and the first column.
    return line + wrapped(description, column, column) + QLatin1Char('\n');
}

QString optionDescription(const QCommandLineOption &option)
{
    QString description = option.description();
    if (!option.defaultValues().isEmpty())
        description += QStringLiteral(" Default: %1.").arg(option.defaultValues().join(QStringLiteral(", ")));
    return description;
}

QString synopsis(const Command &command)
{
    QStringList words { QStringLiteral("solvane-release"), command.name };
    // The required options come out in the order of requiredOptions, not of the option list. A
    // name that matches no option is left out without a word.
    for (const QString &required : command.requiredOptions) {
        for (const QCommandLineOption &option : command.options) {
            if (option.names().contains(required))
                words.append(optionLabel(option));
        }
    }
    // Shown when there is something optional to give: sign has two options and requires one,
    // public-key has one and requires it. -h is not counted, as the table does not hold it.
    if (command.options.size() > command.requiredOptions.size())
        words.append(QStringLiteral("[OPTION]..."));
    for (const CommandArgument &argument : command.arguments)
        words.append(argument.name);
    // 7 is the width of "Usage: "; 9 sets continuation lines two further in.
    return QStringLiteral("Usage: ") + wrapped(words.join(QLatin1Char(' ')), 9, 7) + QLatin1Char('\n');
}

// A shell command broken into lines that end in a backslash.
QString shellLines(const QString &command)
{
    QString result = QStringLiteral("  ");
    qsizetype column = 2;
    const QStringList words = command.split(QLatin1Char(' '));
    for (qsizetype i = 0; i < words.size(); ++i) {
        // A word and its option's value stay together.
        QString piece = words[i];
        // The next word counts as the option's value unless it starts with a dash. Words are cut
        // at single spaces without regard to quotes.
        if (piece.startsWith(QLatin1String("--")) && i + 1 < words.size() && !words[i + 1].startsWith(u'-'))
            piece += QLatin1Char(' ') + words[++i];
        // The 2 keeps room for " \": at column 70 a piece of 7 characters stays and one of 8 moves
        // down. Column 2 means that nothing is written yet, so the first piece never causes a
        // break.
        if (column > 2 && column + 1 + piece.size() + 2 > kWidth) {
            result += QStringLiteral(" \\\n    ");
            column = 4;
        } else if (column > 2) {
            result += QLatin1Char(' ');
            ++column;
        }
        result += piece;
        column += piece.size();
    }
    return result + QLatin1Char('\n');
}

} // namespace

QString exitStatusHelp()
{
    // These numbers repeat the values of ExitStatus in CommandLine.h; change both together.
    return QStringLiteral("Exit status: 0 when done; 1 when the work was refused or failed (the message says why, "
                          "and names the file at fault); 2 when the command line is not understood.");
}

QString commandList()
{
    QString text = QStringLiteral("Commands:\n");
    for (const Command &command : releaseCommands())
        text += entry(command.name, command.summary, kCommandColumn);
    return text;
}

QString commandGroupHelp(const QString &group)
{
    QString text = QStringLiteral("Usage: solvane-release %1 COMMAND [OPTION]... [ARGUMENT]...\n\n").arg(group)
        + QStringLiteral("Commands:\n");
    for (const Command *command : commandsOfGroup(group))
        text += entry(command->name, command->summary, kCommandColumn);
    return text
        + QStringLiteral("\nRun 'solvane-release %1 COMMAND --help' for a command's options and an example.\n")
              .arg(group);
}

QString toolHelp()
{
    return QStringLiteral("Usage: solvane-release COMMAND [OPTION]... [ARGUMENT]...\n"
                          "       solvane-release --help | --version\n\n")
        + paragraph(QStringLiteral("Keys, signatures, signed appcasts, delta updates and the apt repository: what a "
                                   "publisher needs to ship signed updates of the application."))
        + QLatin1Char('\n') + commandList() + QStringLiteral("\nOptions:\n")
        + entry(QStringLiteral("-h, --help"), QStringLiteral("Shows this help."), kCommandColumn)
        + entry(QStringLiteral("--version"), QStringLiteral("Prints the version of solvane-release."), kCommandColumn)
        + QLatin1Char('\n')
        + paragraph(QStringLiteral("Run 'solvane-release COMMAND --help' (or 'solvane-release help COMMAND') for a "
                                   "command's options and an example, and 'man solvane-release' for the whole of "
                                   "publishing a release."))
        + QLatin1Char('\n') + paragraph(exitStatusHelp());
}

QString commandHelp(const Command &command)
{
    QString text = synopsis(command) + QLatin1Char('\n') + paragraph(command.description);
    text += QStringLiteral("\nOptions:\n");
    for (const QCommandLineOption &option : command.options)
        text += entry(optionLabel(option), optionDescription(option));
    // Written by hand because runCommand adds this option to its parser, not to the table.
    text += entry(QStringLiteral("-h, --help"), QStringLiteral("Shows this help."));
    if (!command.arguments.isEmpty()) {
        text += QStringLiteral("\nArguments:\n");
        for (const CommandArgument &argument : command.arguments)
            text += entry(argument.name, argument.description);
    }
    text += QStringLiteral("\nExample:\n") + shellLines(command.example);
    return text + QLatin1Char('\n') + paragraph(exitStatusHelp());
}
