#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The publisher's signed apt repository, for installations from the .deb: a flat repository (a
// deb822 source names it with "Suites: ./") of the packages under pool/, its Packages index made
// by Debian's apt-ftparchive, and a Release file with a Date and a Valid-Until, signed (InRelease,
// Release.gpg) with an OpenPGP key that lives in a GnuPG home of the publisher's own
// (GnupgHome.h). It composes the pool (AptPool.h), Debian's programs (ProgramRunner.h) and the
// files written whole (FileWriting.h). It throws UpdateException, naming the file or program at
// fault, when it refuses or fails.

struct AptPublication
{
    QStringList added; // pool/… of the packages this run put there
    QStringList unchanged; // the given packages the pool already held, byte for byte
    int packages = 0; // how many the index lists
    QString fingerprint;
    QDateTime date;
    QDateTime validUntil;
};

// Puts `debs` into `repository`'s pool (refusing a hostile name or field, and a package that would
// replace a published one of the same name with other bytes), indexes the whole pool, and signs a
// new Release, valid for `validDays` from now. The files apt reads are each replaced in one step,
// InRelease last; nothing is written when anything is refused. With no `debs` it refreshes the
// repository: the same packages, a new Date and Valid-Until.
AptPublication publishAptRepository(
    const QString &repository, const QString &gpgHome, const QStringList &debs, int validDays, const QString &origin);
