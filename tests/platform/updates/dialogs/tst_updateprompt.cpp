/*
 * Puts an UpdatePrompt in a stage, gives it one of the person's answers and checks the bool that
 * comes back and the signals that are emitted. A table pairs stages with answers by name: putIn
 * turns the stage's name into a call on UpdatePromptDriver, and the answer's name is looked up as
 * a method at run time. A separate test answers from a second thread and expects a refusal that
 * leaves the offer standing.
 */
#include "PromptQmlType.h"
#include "UpdatePromptDriver.h"

#include <memory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

// The person's answers: each says whether it fitted the stage, and only one that did reaches the
// facility; none throws.
class UpdatePromptTest : public QObject
{
    Q_OBJECT

private slots:
    void answersAreTakenOnlyWhereTheyFit_data();
    void answersAreTakenOnlyWhereTheyFit();
    void answersFromAnotherThreadAreRefused();
};

namespace {

// A name that matches no branch leaves the prompt as it was made. The table's "hidden" rows depend
// on that, so a new stage needs its own branch here.
void putIn(UpdatePrompt &prompt, const QString &stage)
{
    const QUrl page(QStringLiteral("https://example.org/download"));
    if (stage == u"checking")
        UpdatePromptDriver(&prompt).showChecking();
    else if (stage == u"offer")
        UpdatePromptDriver(&prompt).showUpdateAvailable(QStringLiteral("2.0"), {}, false);
    else if (stage == u"critical offer")
        UpdatePromptDriver(&prompt).showUpdateAvailable(QStringLiteral("2.0"), {}, true);
    else if (stage == u"offer by hand")
        UpdatePromptDriver(&prompt).showManualUpdateAvailable(QStringLiteral("2.0"), {}, false, page);
    else if (stage == u"offer another program installs")
        UpdatePromptDriver(&prompt).showManagedUpdateAvailable(
            QStringLiteral("2.0"), {}, false, QStringLiteral("Its updates come through Flatpak."));
    else if (stage == u"downloading")
        UpdatePromptDriver(&prompt).showDownloading(10, 100);
    else if (stage == u"installing")
        UpdatePromptDriver(&prompt).showInstalling();
    else if (stage == u"install failed")
        UpdatePromptDriver(&prompt).showInstallFailed(QStringLiteral("no"), page);
    else if (stage == u"up to date")
        UpdatePromptDriver(&prompt).showUpToDate(QStringLiteral("newest"));
}

} // namespace

void UpdatePromptTest::answersAreTakenOnlyWhereTheyFit_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("requested"); // the facility's signal it emits, if any
    // An answer can be taken without a signal, as with reminding later or dismissing while
    // installing. Dismissing a download, by contrast, is expected to emit cancelRequested.
    const QList<std::tuple<const char *, const char *, bool, const char *>> cases {
        { "offer", "installUpdate", true, "installRequested" },
        { "offer by hand", "installUpdate", false, "" },
        { "checking", "installUpdate", false, "" },
        { "hidden", "installUpdate", false, "" },
        { "offer", "installOnQuit", true, "installOnQuitRequested" },
        { "offer by hand", "installOnQuit", false, "" },
        { "offer another program installs", "installUpdate", false, "" },
        { "offer another program installs", "installOnQuit", false, "" },
        { "offer another program installs", "openDownloadPage", false, "" },
        { "offer another program installs", "remindMeLater", true, "" },
        { "offer", "skipThisVersion", true, "skipRequested" },
        { "critical offer", "skipThisVersion", false, "" },
        { "up to date", "skipThisVersion", false, "" },
        { "offer", "remindMeLater", true, "" },
        { "hidden", "remindMeLater", false, "" },
        { "checking", "cancel", true, "cancelRequested" },
        { "downloading", "cancel", true, "cancelRequested" },
        { "installing", "cancel", false, "" },
        { "offer", "cancel", false, "" },
        { "installing", "dismiss", true, "" },
        { "downloading", "dismiss", true, "cancelRequested" },
        { "hidden", "dismiss", false, "" },
        { "offer by hand", "openDownloadPage", true, "downloadPageRequested" },
        { "install failed", "openDownloadPage", true, "downloadPageRequested" },
        { "offer", "openDownloadPage", false, "" },
    };
    // QTestData turns the char pointers into QString, the type of these columns; an empty last
    // entry means that no signal is expected. A row is named after its pair, such as "offer:
    // cancel".
    for (const auto &[stage, answer, taken, requested] : cases)
        QTest::addRow("%s: %s", stage, answer) << stage << answer << taken << requested;
}

void UpdatePromptTest::answersAreTakenOnlyWhereTheyFit()
{
    QFETCH(QString, stage);
    QFETCH(QString, answer);
    QFETCH(bool, taken);
    QFETCH(QString, requested);
    const std::unique_ptr<UpdatePrompt> owned(
        UpdatePromptDriver::make(QStringLiteral("Solvane Demo"), QStringLiteral("1.0.0")));
    UpdatePrompt &prompt = *owned;
    // The stage is reached before the signals are connected, so only what the answer itself emits
    // is recorded.
    putIn(prompt, stage);
    QStringList emitted;
    connect(&prompt, &UpdatePrompt::installRequested, this, [&] { emitted << QStringLiteral("installRequested"); });
    connect(&prompt, &UpdatePrompt::installOnQuitRequested, this,
        [&] { emitted << QStringLiteral("installOnQuitRequested"); });
    connect(&prompt, &UpdatePrompt::skipRequested, this, [&] { emitted << QStringLiteral("skipRequested"); });
    connect(&prompt, &UpdatePrompt::cancelRequested, this, [&] { emitted << QStringLiteral("cancelRequested"); });
    connect(&prompt, &UpdatePrompt::downloadPageRequested, this,
        [&] { emitted << QStringLiteral("downloadPageRequested"); });
    // Starts as the opposite of what is expected, so a call that leaves it unwritten fails the
    // comparison.
    bool result = !taken;
    // The answer must be invokable by name without arguments and return a bool; otherwise
    // invokeMethod returns false and the test stops here.
    QVERIFY(QMetaObject::invokeMethod(&prompt, answer.toLatin1().constData(), Q_RETURN_ARG(bool, result)));
    QCOMPARE(result, taken);
    // Compares the whole list, so a repeated signal or another of the five fails as well as a
    // missing one.
    QCOMPARE(emitted, requested.isEmpty() ? QStringList() : QStringList { requested });
}

void UpdatePromptTest::answersFromAnotherThreadAreRefused()
{
    const std::unique_ptr<UpdatePrompt> owned(
        UpdatePromptDriver::make(QStringLiteral("Solvane Demo"), QStringLiteral("1.0.0")));
    UpdatePrompt &prompt = *owned;
    putIn(prompt, QStringLiteral("offer"));
    QSignalSpy installs(&prompt, &UpdatePrompt::installRequested);
    // Has to come before the call: it keeps the expected warning out of the log and makes the test
    // fail if no matching one arrives.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("from a thread other than the application's")));
    bool taken = true;
    std::unique_ptr<QThread> thread(QThread::create([&] { taken = prompt.installUpdate(); }));
    thread->start();
    // Waits at most ten seconds; once it succeeds, the thread has finished writing taken, which is
    // read only after that.
    QVERIFY(thread->wait(10000));
    QVERIFY(!taken);
    QCOMPARE(installs.size(), 0);
    QCOMPARE(prompt.stage(), UpdatePrompt::UpdateAvailable);
}

QTEST_MAIN(UpdatePromptTest)
#include "tst_updateprompt.moc"
