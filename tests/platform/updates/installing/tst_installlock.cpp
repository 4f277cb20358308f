#include "InstallLock.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// One install into a folder at a time: a second lock on the same folder is not won while the
// first is held, in this process as in another, and is won once the first goes.
class InstallLockTest : public QObject
{
    Q_OBJECT

private slots:
    void oneInstallAtATime();
    void otherFoldersAreNotHeldBack();
    void everySpellingOfAFolderSharesItsLock();
};

void InstallLockTest::oneInstallAtATime()
{
    QTemporaryDir parent;
    const QString folder = parent.filePath(QStringLiteral("Solvane Demo"));
    QVERIFY(QDir().mkpath(folder));
    auto first = std::make_unique<InstallLock>(folder);
    QVERIFY(first->isHeld());
    QVERIFY(!InstallLock(folder).isHeld());
    first.reset();
    QVERIFY(InstallLock(folder).isHeld());
}

void InstallLockTest::otherFoldersAreNotHeldBack()
{
    QTemporaryDir parent;
    const QString one = parent.filePath(QStringLiteral("one"));
    const QString other = parent.filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(one) && QDir().mkpath(other));
    const InstallLock first(one);
    QVERIFY(first.isHeld());
    QVERIFY(InstallLock(other).isHeld());
}

void InstallLockTest::everySpellingOfAFolderSharesItsLock()
{
#if !defined(Q_OS_WIN)
    QSKIP("Only Windows spells one folder in several ways (its names compare without case)");
#endif
    QTemporaryDir parent;
    const QString folder = parent.filePath(QStringLiteral("Solvane Demo"));
    QVERIFY(QDir().mkpath(folder));
    const InstallLock first(folder);
    QVERIFY(first.isHeld());
    QVERIFY(!InstallLock(folder.toUpper()).isHeld());
    QVERIFY(!InstallLock(QDir::toNativeSeparators(folder + QStringLiteral("/./"))).isHeld());
}

QTEST_GUILESS_MAIN(InstallLockTest)
#include "tst_installlock.moc"
