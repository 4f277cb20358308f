/*
 * Runs outside programs and collects their exit code and output. runChecked() goes through
 * runProgram(), which finds the program with foundProgram(), starts it and waits for it. An exit
 * code other than 0 is an ordinary result for runProgram() and an exception for runChecked().
 */
#include "ProgramRunner.h"

#include "UpdateException.h"

#include <QProcess>
#include <QStandardPaths>

QString foundProgram(const DebianProgram &program)
{
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program.name));
    if (path.isEmpty())
        throw UpdateException(QStringLiteral("%1 is not installed: install Debian's %2 (apt-get install %2)")
                                  .arg(QLatin1String(program.name), QLatin1String(program.package)));
    return path;
}

ProgramRun runProgram(
    const DebianProgram &program, const QStringList &arguments, const QString &workingFolder, int seconds)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The repository is made as this tool says, not as a configuration in the environment would change it.
    environment.remove(QStringLiteral("APT_CONFIG"));
    environment.remove(QStringLiteral("GNUPGHOME"));
    // LC_ALL overrides the other locale variables, so messages come untranslated whatever the
    // user's language.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    // A program that asks for input meets end of file at once, instead of waiting until the time
    // runs out.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(foundProgram(program), arguments);
    if (!process.waitForStarted())
        throw UpdateException(
            QStringLiteral("%1 could not be started: %2").arg(QLatin1String(program.name), process.errorString()));
    if (!process.waitForFinished(seconds * 1000)) {
        process.kill();
        // Lets the killed process end before `process` is destroyed.
        process.waitForFinished();
        throw UpdateException(
            QStringLiteral("%1 did not finish within %2 seconds").arg(QLatin1String(program.name)).arg(seconds));
    }
    // exitCode() means nothing after a crash; -1 makes runChecked() treat one as a failure.
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
        process.readAllStandardError() };
}

ProgramRun runChecked(
    const DebianProgram &program, const QStringList &arguments, const QString &what, const QString &workingFolder)
{
    ProgramRun run = runProgram(program, arguments, workingFolder);
    if (run.exitCode != 0)
        throw UpdateException(QStringLiteral("%1 failed %2: %3")
                                  .arg(QLatin1String(program.name), what, QString::fromUtf8(run.errors).simplified()));
    return run;
}

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        // This category takes in line feed, tab, DEL and U+0080 to U+009F, but not spaces; empty
        // text gives false.
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}
