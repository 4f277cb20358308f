/*
 * Runs small coroutines through work slots and checks how their end is reported, then checks the
 * counter that tells when the last one is over. A slot hands its work a CancelToken and wraps the
 * outcome in a WorkEnd, so an exception arrives as text and not as a throw. Calling off only marks
 * the token; work that does not look at it runs on to its own end. Gate lets a test hold work at a
 * known point and release it by a signal.
 */
#include "AwaitTask.h"
#include "OutstandingWork.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>
#include <vector>

namespace {

// What a test's work waits for, released by the test.
class Gate : public QObject
{
    Q_OBJECT

signals:
    void opened();
};

} // namespace

// How the engine's work ends (with a value, a failure, or called off), and its count to the end.
class OutstandingWorkTest : public QObject
{
    Q_OBJECT

public:
    // The last two call the slot off from inside the work, which then still returns or throws.
    enum class Ending { Value, Failure, CancelledThenValue, CancelledThenFailure };
    Q_ENUM(Ending)

private slots:
    void workEndsAsItEnded_data();
    void workEndsAsItEnded();
    void workCalledOffLeavesTheSlotToItsSuccessor();
    void abandoningCallsOffEverySlot();
    void theLastCoroutineToEndSaysSo();
};

void OutstandingWorkTest::workEndsAsItEnded_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<std::optional<int>>("value");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("a value") << Ending::Value << std::optional(7) << QString() << false;
    QTest::newRow("a failure") << Ending::Failure << std::optional<int>() << "refused" << false;
    QTest::newRow("called off, then a value") << Ending::CancelledThenValue << std::optional(7) << QString() << true;
    QTest::newRow("called off, then a failure")
        << Ending::CancelledThenFailure << std::optional<int>() << "refused" << true;
}

void OutstandingWorkTest::workEndsAsItEnded()
{
    QFETCH(Ending, ending);
    QFETCH(std::optional<int>, value);
    QFETCH(QString, failure);
    QFETCH(bool, cancelled);
    WorkSlot slot;
    auto running = slot.run([&slot, ending](CancelToken cancel) -> QCoro::Task<int> {
        // Were this thrown, its text would end up in ended.failure and match no row, so the check
        // inside the work also fails the test.
        if (!slot.isRunning() || cancel.isCancelled())
            throw UpdateException(QStringLiteral("the slot does not hold its work"));
        // The work goes on after this, which shows that a value or failure reached after the
        // call-off is kept beside the cancelled mark.
        if (ending == Ending::CancelledThenValue || ending == Ending::CancelledThenFailure)
            slot.cancel();
        if (ending == Ending::Failure || ending == Ending::CancelledThenFailure)
            throw UpdateException(QStringLiteral("refused"));
        co_return 7;
    });
    const WorkEnd<int> ended = awaitTask(std::move(running));
    QCOMPARE(ended.value, value);
    QCOMPARE(ended.failure, failure);
    QCOMPARE(ended.cancelled, cancelled);
    QVERIFY(!slot.isRunning());
}

void OutstandingWorkTest::workCalledOffLeavesTheSlotToItsSuccessor()
{
    WorkSlot slot;
    Gate first;
    Gate second;
    const auto waitFor
        = [](Gate &gate) { return [&gate](CancelToken) -> QCoro::Task<> { co_await qCoro(&gate, &Gate::opened); }; };
    // A QCoro task runs at once up to its first suspension, so the work already waits on the gate
    // when the signal is emitted below.
    auto firstRun = slot.run(waitFor(first));
    slot.cancel();
    auto secondRun = slot.run(waitFor(second));
    // The first work ends while the second holds the slot; its clean-up must not clear the slot
    // for its successor.
    emit first.opened();
    QCOMPARE(awaitTask(std::move(firstRun)).cancelled, true);
    QVERIFY(slot.isRunning()); // the second's
    emit second.opened();
    QCOMPARE(awaitTask(std::move(secondRun)).cancelled, false);
    QVERIFY(!slot.isRunning());
}

void OutstandingWorkTest::abandoningCallsOffEverySlot()
{
    OutstandingWork work;
    QList<CancelToken> tokens;
    // A std::vector, because tasks can be moved but not copied.
    std::vector<QCoro::Task<WorkEnd<void>>> runs;
    Gate gate;
    for (WorkSlot *slot : { &work.check, &work.install, &work.quietStaging, &work.notes })
        runs.push_back(slot->run([&tokens, &gate](CancelToken cancel) -> QCoro::Task<> {
            tokens.append(cancel);
            co_await qCoro(&gate, &Gate::opened);
        }));
    QVERIFY(!work.isEnding());
    work.abandon();
    QVERIFY(work.isEnding());
    // Each of the four works must have started and stored its token, or the loop below would check
    // too little.
    QCOMPARE(tokens.size(), 4);
    for (const CancelToken &token : std::as_const(tokens))
        QVERIFY(token.isCancelled());
    // The works ignore their tokens and still wait, so they need the gate to open before they can
    // be awaited.
    emit gate.opened();
    for (auto &run : runs)
        QVERIFY(awaitTask(std::move(run)).cancelled);
}

void OutstandingWorkTest::theLastCoroutineToEndSaysSo()
{
    OutstandingWork work;
    QSignalSpy allEnded(&work, &OutstandingWork::allEnded);
    {
        // Counted adds one for as long as it lives, so the nested blocks set the order of the
        // ends: the count goes from 2 to 1 to 0.
        const OutstandingWork::Counted first(work);
        {
            const OutstandingWork::Counted second(work);
            QCOMPARE(work.count(), 2);
        }
        QCOMPARE(work.count(), 1);
        // Going from 2 to 1 must stay silent; the signal belongs to the step down to 0.
        QCOMPARE(allEnded.count(), 0);
    }
    QCOMPARE(work.count(), 0);
    QCOMPARE(allEnded.count(), 1);
    // With nothing under way, the end waits for nothing.
    work.end();
    QVERIFY(!work.isWaiting());
    QVERIFY(work.isEnding());
}

QTEST_GUILESS_MAIN(OutstandingWorkTest)
#include "tst_outstandingwork.moc"
