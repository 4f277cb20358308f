#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The pool/ of the publisher's apt repository: the packages it holds, each under Debian's own
// file name, and the packages a publication adds. Nothing else may be there, since
// apt-ftparchive would index it, and a published name never gets other bytes, since apt keeps
// what it downloaded by name and version. Every function throws UpdateException naming the file or
// folder at fault.
class AptPool
{
public:
    // Looks at `repository` and its pool, refusing one that someone else could write into (and so
    // slip a package in to be signed) or a pool holding anything but packages. Writes nothing.
    explicit AptPool(const QString &repository);

    // Takes a private copy of each of `debs` and checks what it names itself, refusing a hostile
    // name or a package that would give a published name other bytes. Writes nothing in the pool.
    void take(const QStringList &debs);

    bool isEmpty() const { return m_published.isEmpty() && m_toAdd.isEmpty(); }
    // pool/… of the given packages the pool holds already, byte for byte.
    QStringList unchanged() const { return m_unchanged; }

    // Makes the repository and its pool where missing and puts each package taken there, whole;
    // returns their pool/… names.
    QStringList addTaken();

private:
    QString m_repository;
    QString m_pool;
    QStringList m_published;
    QTemporaryDir m_snapshots;
    QMap<QString, QString> m_toAdd; // pool name → the snapshot of the given file
    QMap<QString, QString> m_givenAs; // pool name → the given file, as named
    QStringList m_unchanged;
};
