#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The programs of Debian's that the apt repository is made with, run with an argument list (no
// shell), a bounded time and an environment of the tool's own. Every function throws UpdateException
// naming the program when it is missing, cannot start, runs too long or (runChecked) fails.

// A program and the package that brings it, for the message that says what to install.
struct DebianProgram
{
    const char *name;
    const char *package;
};

inline constexpr DebianProgram kGpg { "gpg", "gpg" };
inline constexpr DebianProgram kGpgv { "gpgv", "gpgv" };
inline constexpr DebianProgram kGpgconf { "gpgconf", "gpgconf" };
inline constexpr DebianProgram kAgent { "gpg-agent", "gpg-agent" };
inline constexpr DebianProgram kFtpArchive { "apt-ftparchive", "apt-utils" };
inline constexpr DebianProgram kDpkgDeb { "dpkg-deb", "dpkg" };

// Where `program` is installed; throws, naming the package to install, where it is not.
QString foundProgram(const DebianProgram &program);

struct ProgramRun
{
    int exitCode = 0; // -1 where it crashed
    QByteArray output;
    QByteArray errors;
};

// Runs `program` in `workingFolder` (the tool's own where empty) for at most `seconds`. What it
// prints on standard error is kept for the message of a failure; none of these programs prints
// key material there.
ProgramRun runProgram(
    const DebianProgram &program, const QStringList &arguments, const QString &workingFolder = {}, int seconds = 300);

// The same, throwing where it exits with other than 0: "gpg failed `what`: what it printed".
ProgramRun runChecked(
    const DebianProgram &program, const QStringList &arguments, const QString &what, const QString &workingFolder = {});

// Text that reaches a program or a file name: one with a control character in it is refused.
bool hasControlCharacter(const QString &text);
