/*
 * Checks the mapping from the engine's events to the public events and to their names. One table
 * row per event is run through facilityEvent(), eventName() and facilityEventName(), so both name
 * functions must give the same text for a pair. The rows are written by hand: a new event is
 * covered only once it has a row here.
 */
#include "EngineEvent.h"

#include <QTest>

using FacilityEvent = Solvane::UpdateFacility::Event;

// Each event of the engine reaches adopters as the public event of the same meaning, under the
// name the documentation gives it. (Compared as numbers: the public class's meta-object is the
// shared library's, which tst_publicfacility checks the names through.)
class EngineEventTest : public QObject
{
    Q_OBJECT

private slots:
    void eachEventHasItsPublicEventAndName_data();
    void eachEventHasItsPublicEventAndName();
    void aValueOutsideThePublicEnumHasNoName();
};

void EngineEventTest::eachEventHasItsPublicEventAndName_data()
{
    QTest::addColumn<EngineEvent>("event");
    QTest::addColumn<int>("facilityEvent");
    QTest::addColumn<QString>("name");
    QTest::newRow("checking") << EngineEvent::CheckingForUpdate << int(FacilityEvent::CheckingForUpdate)
                              << "checking-for-update";
    QTest::newRow("available") << EngineEvent::UpdateAvailable << int(FacilityEvent::UpdateAvailable)
                               << "update-available";
    QTest::newRow("not available") << EngineEvent::UpdateNotAvailable << int(FacilityEvent::UpdateNotAvailable)
                                   << "update-not-available";
    QTest::newRow("error") << EngineEvent::Error << int(FacilityEvent::Error) << "error";
    QTest::newRow("delta") << EngineEvent::DeltaUpdate << int(FacilityEvent::DeltaUpdate) << "delta-update";
    QTest::newRow("full") << EngineEvent::FullUpdate << int(FacilityEvent::FullUpdate) << "full-update";
    QTest::newRow("downloaded") << EngineEvent::UpdateDownloaded << int(FacilityEvent::UpdateDownloaded)
                                << "update-downloaded";
    QTest::newRow("before quit") << EngineEvent::BeforeQuitForUpdate << int(FacilityEvent::BeforeQuitForUpdate)
                                 << "before-quit-for-update";
}

void EngineEventTest::eachEventHasItsPublicEventAndName()
{
    QFETCH(EngineEvent, event);
    QFETCH(int, facilityEvent);
    QFETCH(QString, name);
    // The leading :: is needed because QFETCH has just declared a local variable facilityEvent,
    // which hides the function of that name.
    QCOMPARE(int(::facilityEvent(event)), facilityEvent);
    QCOMPARE(eventName(event), name);
    // The number is cast back to the enum, so this name is looked up from the public side,
    // independently of the engine's event.
    QCOMPARE(facilityEventName(FacilityEvent(facilityEvent)), name);
}

void EngineEventTest::aValueOutsideThePublicEnumHasNoName()
{
    // 99 matches none of the events in the table above; the lookup must give an empty string for
    // it rather than some neighbouring name.
    QCOMPARE(facilityEventName(FacilityEvent(99)), QString());
}

QTEST_GUILESS_MAIN(EngineEventTest)
#include "tst_engineevent.moc"
