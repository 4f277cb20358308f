/*
 * Covers the choices made after a feed has been read: what to do with the chosen update, which
 * download size to state, which page to open for a manual download, and how to word that nothing
 * is newer. Each choice is a function of its arguments, so the tests are tables of inputs and
 * expected results. The helpers build on item(), which gives a plain release that the others turn
 * into a critical one, an announcement or one with deltas.
 */
#include "OfferDecision.h"

#include <QTest>

namespace {

// The length of 1000 is the full archive size that the download size rows expect whenever no delta
// applies.
AppcastItem item(const QString &version)
{
    AppcastItem release;
    release.version = version;
    release.enclosureUrl = QUrl(QStringLiteral("https://updates.example.org/app-%1.tar.gz").arg(version));
    release.enclosureLength = 1000;
    return release;
}

AppcastItem critical(const QString &version)
{
    AppcastItem release = item(version);
    release.criticalUpdate = true;
    return release;
}

AppcastItem announcement(const QString &version)
{
    AppcastItem release = item(version);
    release.informationalUpdate = true;
    return release;
}

// The version stays 2.0, so the rows of the download size test differ in their deltas alone.
AppcastItem withDeltas(QList<AppcastDelta> deltas)
{
    AppcastItem release = item(QStringLiteral("2.0"));
    release.deltas = std::move(deltas);
    return release;
}

// Sets just the two fields that choosing a size depends on here: the version the delta starts from
// and its length.
AppcastDelta delta(const QString &fromVersion, qint64 length)
{
    AppcastDelta from;
    from.fromVersion = fromVersion;
    from.length = length;
    return from;
}

} // namespace

// What a check that read a feed does with the update it chose, and what it says.
class OfferDecisionTest : public QObject
{
    Q_OBJECT

private slots:
    void decidesWhatToOffer_data();
    void decidesWhatToOffer();
    void downloadSizeIsTheDeltaFromThisVersion_data();
    void downloadSizeIsTheDeltaFromThisVersion();
    void downloadPageOnlyOverHttps_data();
    void downloadPageOnlyOverHttps();
    void upToDateSaysWhy_data();
    void upToDateSaysWhy();
};

void OfferDecisionTest::decidesWhatToOffer_data()
{
    QTest::addColumn<std::optional<AppcastItem>>("update");
    QTest::addColumn<OfferContext>("context");
    QTest::addColumn<Offer>("offer");
    // The base for the contexts below, each a copy with one or two fields changed, so that a
    // failing row points at the field responsible. Nothing is skipped, staged or automatic, and
    // installing is possible here.
    const OfferContext plain { QStringLiteral("1.0"), {}, false, {}, false, {}, true };
    OfferContext skipped2 = plain;
    skipped2.skippedVersion = QStringLiteral("2.0");
    OfferContext managed = plain;
    managed.managedElsewhere = true;
    OfferContext staged2 = plain;
    staged2.stagedVersion = QStringLiteral("2.0");
    OfferContext automatic = plain;
    automatic.automaticUpdates = true;
    // Copied from automatic, not from plain: a failed quiet attempt matters only where quiet
    // staging would otherwise be chosen.
    OfferContext automaticFailed2 = automatic;
    automaticFailed2.quietFailedVersion = QStringLiteral("2.0");
    OfferContext automaticNotInstallable = automatic;
    automaticNotInstallable.installableHere = false;
    const AppcastItem v2 = item(QStringLiteral("2.0"));

    // An empty optional is how the caller says that the feed held no suitable update.
    QTest::newRow("nothing newer") << std::optional<AppcastItem>() << plain << Offer::UpToDate;
    QTest::newRow("a newer version") << std::optional(v2) << plain << Offer::Install;
    QTest::newRow("the skipped version") << std::optional(v2) << skipped2 << Offer::UpToDate;
    // Skipping holds for the one version named: 2.1 is offered although 2.0 was skipped.
    QTest::newRow("a version after the skipped one")
        << std::optional(item(QStringLiteral("2.1"))) << skipped2 << Offer::Install;
    // Being critical outweighs the user's choice to skip, so the same version 2.0 is offered
    // again.
    QTest::newRow("a skipped critical update")
        << std::optional(critical(QStringLiteral("2.0"))) << skipped2 << Offer::Install;
    QTest::newRow("another program updates this") << std::optional(v2) << managed << Offer::ManagedElsewhere;
    QTest::newRow("staged already") << std::optional(v2) << staged2 << Offer::AlreadyStaged;
    // The announcement is judged before the staged version: both say 2.0, yet the answer is
    // InstallByHand and not AlreadyStaged.
    QTest::newRow("an announcement of the staged version")
        << std::optional(announcement(QStringLiteral("2.0"))) << staged2 << Offer::InstallByHand;
    QTest::newRow("an announcement") << std::optional(announcement(QStringLiteral("2.0"))) << plain
                                     << Offer::InstallByHand;
    QTest::newRow("automatic updates") << std::optional(v2) << automatic << Offer::StageQuietly;
    // A critical update is put before the user even when automatic updates are on, instead of
    // being staged quietly.
    QTest::newRow("automatic updates, critical")
        << std::optional(critical(QStringLiteral("2.0"))) << automatic << Offer::Install;
    // After a quiet failure of 2.0 the same version is offered openly, so it is not retried unseen
    // at each check.
    QTest::newRow("automatic updates, failed before") << std::optional(v2) << automaticFailed2 << Offer::Install;
    // Where installing is not possible, quiet staging gives way to an ordinary offer that the user
    // sees.
    QTest::newRow("automatic updates, not installable here")
        << std::optional(v2) << automaticNotInstallable << Offer::Install;
    // Automatic updates do not change an announcement, which still has to be installed by hand.
    QTest::newRow("automatic updates, an announcement")
        << std::optional(announcement(QStringLiteral("2.0"))) << automatic << Offer::InstallByHand;
}

void OfferDecisionTest::decidesWhatToOffer()
{
    QFETCH(std::optional<AppcastItem>, update);
    QFETCH(OfferContext, context);
    QFETCH(Offer, offer);
    QCOMPARE(decideOffer(update, context), offer);
}

void OfferDecisionTest::downloadSizeIsTheDeltaFromThisVersion_data()
{
    QTest::addColumn<AppcastItem>("update");
    QTest::addColumn<qint64>("size");
    QTest::newRow("no delta") << withDeltas({}) << qint64(1000);
    QTest::newRow("a delta from this version") << withDeltas({ delta(QStringLiteral("1.0"), 80) }) << qint64(80);
    QTest::newRow("a delta from another version") << withDeltas({ delta(QStringLiteral("0.9"), 80) }) << qint64(1000);
    // A length of 0 is not a usable size, so the full 1000 is stated even though the delta starts
    // from this version.
    QTest::newRow("a delta of no length") << withDeltas({ delta(QStringLiteral("1.0"), 0) }) << qint64(1000);
    // The matching delta is second in the list: taking the first would give 90, and taking none
    // would give 1000.
    QTest::newRow("among others") << withDeltas({ delta(QStringLiteral("0.9"), 90), delta(QStringLiteral("1.0"), 80) })
                                  << qint64(80);
}

void OfferDecisionTest::downloadSizeIsTheDeltaFromThisVersion()
{
    QFETCH(AppcastItem, update);
    QFETCH(qint64, size);
    // The installed version is fixed at 1.0, which decides whether a delta in a row counts as
    // starting from this version.
    QCOMPARE(installDownloadSize(update, QStringLiteral("1.0")), size);
}

void OfferDecisionTest::downloadPageOnlyOverHttps_data()
{
    QTest::addColumn<QUrl>("link");
    QTest::addColumn<QUrl>("enclosure");
    QTest::addColumn<QUrl>("page");
    const QUrl archive(QStringLiteral("https://updates.example.org/app-2.0.tar.gz"));
    const QUrl product(QStringLiteral("https://example.org/app"));
    QTest::newRow("its page") << product << archive << product;
    // The archive address stands in only when the release names no page.
    QTest::newRow("no page: its archive") << QUrl() << archive << archive;
    // A page that is refused gives no address at all; the valid https archive is not used in its
    // place.
    QTest::newRow("a page over http") << QUrl(QStringLiteral("http://example.org/app")) << archive << QUrl();
    // Loopback earns no exception here: plain http is refused for the archive as well as for the
    // page.
    QTest::newRow("an archive over http, on loopback")
        << QUrl() << QUrl(QStringLiteral("http://127.0.0.1:8000/app-2.0.tar.gz")) << QUrl();
    // The scheme is https, so the refusal comes from the user name before the host.
    QTest::newRow("a page with user info")
        << QUrl(QStringLiteral("https://someone@example.org/app")) << archive << QUrl();
}

void OfferDecisionTest::downloadPageOnlyOverHttps()
{
    QFETCH(QUrl, link);
    QFETCH(QUrl, enclosure);
    QFETCH(QUrl, page);
    AppcastItem release = item(QStringLiteral("2.0"));
    release.link = link;
    release.enclosureUrl = enclosure;
    QCOMPARE(downloadPageOf(release), page);
}

void OfferDecisionTest::upToDateSaysWhy_data()
{
    QTest::addColumn<bool>("justUpdated");
    QTest::addColumn<std::optional<AppcastItem>>("skipped");
    QTest::addColumn<QList<UnorderableItem>>("unorderable");
    QTest::addColumn<QString>("message");
    // The short version string "Two" differs from the version 2.0, so the message shows which of
    // the two is used for display.
    AppcastItem named = item(QStringLiteral("2.0"));
    named.shortVersionString = QStringLiteral("Two");
    // Qt Test stores a string literal streamed into a row as a QString, which matches the message
    // column.
    QTest::newRow("newest") << false << std::optional<AppcastItem>() << QList<UnorderableItem>()
                            << "Demo 1.0 is the newest version available.";
    QTest::newRow("just updated") << true << std::optional<AppcastItem>() << QList<UnorderableItem>()
                                  << "Demo was updated to version 1.0, the newest version available.";
    // The note on the skipped version follows the usual sentence and does not replace it.
    QTest::newRow("skipped") << false << std::optional(named) << QList<UnorderableItem>()
                             << "Demo 1.0 is the newest version available. You chose to skip version Two.";
    const QList<UnorderableItem> unorderable { { QStringLiteral("banana"), QStringLiteral("no digits") } };
    // The expected text calls unorderableVersionsNote() itself, so this row fixes where the note
    // goes, after one space, and not its wording.
    QTest::newRow("unorderable versions")
        << false << std::optional<AppcastItem>() << unorderable
        << "Demo 1.0 is the newest version available. " + unorderableVersionsNote(unorderable);
}

void OfferDecisionTest::upToDateSaysWhy()
{
    QFETCH(bool, justUpdated);
    QFETCH(std::optional<AppcastItem>, skipped);
    QFETCH(QList<UnorderableItem>, unorderable);
    QFETCH(QString, message);
    QCOMPARE(
        upToDateMessage(QStringLiteral("Demo"), QStringLiteral("1.0"), justUpdated, skipped, unorderable), message);
}

QTEST_GUILESS_MAIN(OfferDecisionTest)
#include "tst_offerdecision.moc"
