#pragma once

#include "FileDescriptor.h"

#include <memory>
#include <QString>
#include <vector>

// The folder an install works in, beside the application's folder so that the final swap stays
// on one file system. It is made by this user with mode 0700, carries a marker that says this
// facility made it, and stays locked while its install lives, so that a clean-up can tell an
// abandoned one (of an install that was killed) from a live one. It is removed when the object
// goes.
class WorkFolder
{
public:
    // Makes `parent`/`prefix`XXXXXX. Throws UpdateException when it cannot.
    WorkFolder(const QString &parent, const QString &prefix);
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    QString path() const { return m_path; }
    QString filePath(const QString &name) const;

    // Removes the abandoned work folders in `parent` whose names start with `prefix`: only real
    // folders (never a link, never followed), owned by this user, carrying the marker and not
    // locked by a live install. Whatever is in them goes without following any link inside.
    // A folder kept for a later run (it carries kKeptName) stays unless `keptToo`.
    static void removeAbandoned(const QString &parent, const QString &prefix, bool keptToo = false);
    // The abandoned work folders in `parent` that an earlier run kept for a later one, each now
    // locked by this one and removed when its object goes.
    static std::vector<std::unique_ptr<WorkFolder>> takeKept(const QString &parent, const QString &prefix);

    // Keeps the folder for a later run, should this one end without removing it: `record` says
    // what it holds. Throws UpdateException.
    void keep(const QByteArray &record);
    QByteArray keptRecord() const;
    // Leaves the folder where it is when this object goes (a kept release that waits for a later
    // start): only the lock on it is let go.
    void leaveInPlace() { m_leftInPlace = true; }

    static constexpr const char *kMarkerName = ".solvane-update-work";
    static constexpr const char *kKeptName = ".solvane-update-kept";

private:
    WorkFolder(QString path, FileDescriptor folder);

    QString m_path;
    FileDescriptor m_folder; // open and locked while the object lives
    bool m_leftInPlace = false;
};
