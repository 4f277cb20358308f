/*
 * Compiles short QML documents against the Solvane.Updates import and reads the results back
 * through properties, so the tests see what an application's QML would see. Before a test function
 * or data row runs, init() puts a new engine in place; create() then builds the snippet in that
 * engine, and runtime warnings gather in m_warnings. Tests act on the object by invoking its QML
 * functions or driving its prompt, compare properties with the C++ enums and expected texts, and
 * finally require that no warning came in. Objects from create() must be gone before the next
 * init() replaces their engine, which holds because they are locals of the test functions.
 */
#include "UpdatePromptDriver.h"

#include <memory>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTcpServer>
#include <QtTest>
#include <SolvaneUpdates/UpdateFacility.h>

// The public QML module as an application's QML meets it, loaded from the build's QML folder by
// the import alone: refusals arrive as errorString and error(), never as an exception.
class QmlUpdateFacilityTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void refusalsSetErrorStringAndEmitError_data();
    void refusalsSetErrorStringAndEmitError();
    void refusalsAreLoggedAndKeepTheirFirstCause_data();
    void refusalsAreLoggedAndKeepTheirFirstCause();
    void failedCheckIsCurrentInTheErrorEvent();
    void exposesTheFacilityAndThePromptWithTheirEnums();
    void showsTheDialogContentForTheApplicationsWindow();

private:
    // Makes `body` in `import Solvane.Updates` + `import QtQuick`; fails the test on any warning.
    std::unique_ptr<QObject> create(const QString &qml);

    // Replaced before each test function and data row, so no QML state carries over from one to
    // the next.
    std::unique_ptr<QQmlEngine> m_engine;
    // Runtime errors such as a failing binding or handler land here. Compile errors do not: those
    // stay with the component, and create() logs them.
    QList<QQmlError> m_warnings;
};

void QmlUpdateFacilityTest::initTestCase()
{
    // Has to come before the first facility exists: test mode moves QStandardPaths' writable
    // locations away from the user's own, and the names set below become part of such paths and of
    // default QSettings.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Solvane Tests"));
    QCoreApplication::setApplicationName(QStringLiteral("QML Update Facility"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
}

// Qt Test calls this for every data row too, so a warning in one row cannot fail the next.
void QmlUpdateFacilityTest::init()
{
    m_warnings.clear();
    m_engine = std::make_unique<QQmlEngine>();
    // The macro must expand to a string literal, since QStringLiteral pastes it at compile time.
    // Without this path the import in create() would not resolve to the build's folder.
    m_engine->addImportPath(QStringLiteral(SOLVANE_QML_IMPORT_FOLDER));
    connect(m_engine.get(), &QQmlEngine::warnings, this,
        [this](const QList<QQmlError> &warnings) { m_warnings.append(warnings); });
}

// Returns null when the QML does not compile or cannot be created, so callers check the pointer
// before using it. The caller owns the object, which may outlive the local component but not
// m_engine.
std::unique_ptr<QObject> QmlUpdateFacilityTest::create(const QString &qml)
{
    QQmlComponent component(m_engine.get());
    component.setData(("import QtQuick\nimport Solvane.Updates\n" + qml).toUtf8(), QUrl());
    std::unique_ptr<QObject> object(component.create());
    if (!object)
        qWarning("%s", qPrintable(component.errorString()));
    return object;
}

// Each case declares a facility (quietly: no dialogs, no signal handlers) and then acts on it.
void QmlUpdateFacilityTest::refusalsSetErrorStringAndEmitError_data()
{
    // "declared" goes into the object's body, "action" becomes the body of act(), and
    // "errorOnCompletion" says whether the reason must be there before act() runs. With an empty
    // action, act() does nothing and the row checks that the reason from completion still stands.
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("errorOnCompletion");

    QTest::newRow("checkNow without a feed")
        << QString() << QStringLiteral("outcome = checkNow(UpdateFacility.Foreground)") << false;
    // The form of release 2.0 goes on working.
    QTest::newRow("checkNow(bool) without a feed") << QString() << QStringLiteral("outcome = checkNow(true)") << false;
    QTest::newRow("declared feed in plain http to another machine")
        << QStringLiteral("feedAddress: \"http://updates.example.org/appcast.xml\"") << QString() << true;
    // The declared address is accepted, so completion must stay silent; the refusal comes from the
    // assignment in act(), whose address carries a user name.
    QTest::newRow("feed changed to a malformed address")
        << QStringLiteral("feedAddress: \"https://127.0.0.1/appcast.xml\"")
        << QStringLiteral("feedAddress = \"https://user@127.0.0.1/appcast.xml\"") << false;
    QTest::newRow("declared interval below the shortest") << QStringLiteral("checkInterval: 60") << QString() << true;
    // 400 * 24 * 3600 is 34,560,000 seconds, or 400 days. The declared 0 is accepted, which keeps
    // the refusal in act().
    QTest::newRow("interval changed beyond the longest")
        << QStringLiteral("checkInterval: 0") << QStringLiteral("checkInterval = 400 * 24 * 3600") << false;
    QTest::newRow("option changed once the facility is made")
        << QString() << QStringLiteral("channels = [\"beta\"]") << false;
    // Two refusals in one row: the key at completion, then the check, which must return false
    // because of it.
    QTest::newRow("unusable public key") << QStringLiteral("publicKey: \"not a key\"")
                                         << QStringLiteral("outcome = checkNow(UpdateFacility.Background)") << true;
    // A key list that is missing, empty or no key list leaves no facility reading unsigned feeds.
    for (const char *file :
        { "file:///nonexistent/keys/1.json", "file:///dev/null", "https://example.org/1.json", "file:///etc/hostname" })
        QTest::newRow(file) << QStringLiteral("keyListFile: \"%1\"").arg(QLatin1String(file))
                            << QStringLiteral("outcome = checkNow(UpdateFacility.Background)") << true;
}

// Looks at the facility twice: right after create(), when only the declared values have been
// applied, and again after act().
void QmlUpdateFacilityTest::refusalsSetErrorStringAndEmitError()
{
    QFETCH(QString, declared);
    QFETCH(QString, action);
    QFETCH(bool, errorOnCompletion);

    // The two-argument arg() fills both places in one pass, so a percent sign inside a declared
    // value is not taken for a placeholder. "outcome" stays undefined unless the action assigns
    // it.
    std::unique_ptr<QObject> facility = create(QStringLiteral(R"(
UpdateFacility {
    property var messages: []
    property var outcome
    showDialogs: false
    quitOnTerminationSignals: false
    onError: message => messages = messages.concat([message])
    %1
    function act() { %2 }
})")
                                                   .arg(declared, action));
    QVERIFY(facility);
    // Compared in both directions: a row with false also fails if a reason turns up too early. The
    // next line asks the same of the signal, so a refusal during completion must already reach the
    // handler declared on the same object.
    QCOMPARE(!facility->property("errorString").toString().isEmpty(), errorOnCompletion);
    QCOMPARE(!facility->property("messages").toStringList().isEmpty(), errorOnCompletion);

    // The object lives in this thread, so act() has run to its end when invokeMethod returns and
    // no waiting is needed.
    QVERIFY(QMetaObject::invokeMethod(facility.get(), "act"));
    const QString reason = facility->property("errorString").toString();
    QVERIFY2(!reason.isEmpty(), "no reason was given");
    QCOMPARE(facility->property("error").toInt(), static_cast<int>(Solvane::UpdateFacility::Error::CallRefusedError));
    // Takes the last message because a row refused at completion can be refused again by
    // checkNow(), leaving more than one.
    QCOMPARE(facility->property("messages").toStringList().last(), reason);
    // Other actions never assign outcome, and an undefined value would not equal false.
    if (action.startsWith(QLatin1String("outcome")))
        QCOMPARE(facility->property("outcome"), QVariant(false));
    // A refused assignment must not surface as a QML warning or a script error either.
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.value(0).toString()));
}

namespace {

// What was logged while a LogCapture lived: "category: message" a line.
QStringList capturedLog;

// Keeps what is logged, in place of printing it, for as long as it lives.
class LogCapture
{
public:
    // Qt's handler is a plain function pointer, so the lambda can capture nothing and has to write
    // to the namespace-level capturedLog. That list is shared, so two captures must not overlap.
    LogCapture()
        : m_before(qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
            capturedLog.append(QString::fromLatin1(context.category) + QStringLiteral(": ") + message);
        }))
    {
        // Drops what an earlier capture left behind; the destructor leaves the list filled.
        capturedLog.clear();
    }
    // Puts back the handler that was active before, so later messages are printed again.
    ~LogCapture() { qInstallMessageHandler(m_before); }
    // A copy would restore the old handler when it died, ending the original's capture early.
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

private:
    QtMessageHandler m_before;
};

} // namespace

void QmlUpdateFacilityTest::refusalsAreLoggedAndKeepTheirFirstCause_data()
{
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QString>("reason"); // what errorString and the log say, from completion on
    QTest::newRow("feed in plain http to another machine")
        << QStringLiteral("feedAddress: \"http://updates.example.org/appcast.xml\"")
        << QStringLiteral("setFeedAddress was refused");
    // Not "not JSON (illegal value at byte 1)", the reason of the stand-in the facility is given.
    QTest::newRow("a key list resource that is missing")
        << QStringLiteral("keyListFile: \"qrc:/keys/missing.json\"")
        << QStringLiteral("The key list qrc:/keys/missing.json cannot be opened");
    // The expected text stops after "cannot be opened", so whatever detail follows it does not
    // matter: the test looks for a beginning or a part, not for equality.
    QTest::newRow("a key list file that is missing")
        << QStringLiteral("keyListFile: \"file:///nonexistent/keys/1.json\"")
        << QStringLiteral("The key list file:///nonexistent/keys/1.json cannot be opened");
    // /dev/null opens without trouble and yields no bytes, which separates "it is empty" from
    // "cannot be opened".
    QTest::newRow("an empty key list") << QStringLiteral("keyListFile: \"file:///dev/null\"")
                                       << QStringLiteral("The key list file:///dev/null cannot be read: it is empty");
}

// With no handler of error(), a refusal still shows on the library's category; and the reason
// kept is the first cause, also after a call the facility then refuses.
void QmlUpdateFacilityTest::refusalsAreLoggedAndKeepTheirFirstCause()
{
    QFETCH(QString, declared);
    QFETCH(QString, reason);
    // Must stand before create(), as the refusal is logged while the component completes. Being
    // declared first, it is also destroyed after the facility.
    const LogCapture log;
    std::unique_ptr<QObject> facility = create(QStringLiteral(R"(
UpdateFacility {
    showDialogs: false
    quitOnTerminationSignals: false
    %1
    function check() { return checkNow(UpdateFacility.Background) }
})")
                                                   .arg(declared));
    QVERIFY(facility);
    QVariant started;
    // An untyped QML function returns its result as a QVariant, so the return argument has to be
    // one as well, not a bool.
    QVERIFY(QMetaObject::invokeMethod(facility.get(), "check", Q_RETURN_ARG(QVariant, started)));
    QCOMPARE(started, QVariant(false));
    const QString errorString = facility->property("errorString").toString();
    const QStringList logged = capturedLog;
    // Both conditions must hold for the same line: the reason logged under another category would
    // not count.
    const bool said = std::any_of(logged.cbegin(), logged.cend(), [&reason](const QString &line) {
        return line.startsWith(QLatin1String("solvane.updates: ")) && line.contains(reason);
    });
    // The capture kept these lines from being printed, so a failure shows them all here.
    QVERIFY2(said, qPrintable(logged.join(u'\n')));
    // For the feed row the reason is looked for in the log alone. The key list rows must still
    // begin with their first cause, although check() has been refused since.
    if (!declared.startsWith(QLatin1String("feedAddress")))
        QVERIFY2(errorString.startsWith(reason), qPrintable(errorString));
    QVERIFY2(!errorString.contains(QLatin1String("not JSON")), qPrintable(errorString));
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.value(0).toString()));
}

// A check that fails: its reason is errorString already where the "error" event is handled, and
// checking is over there.
void QmlUpdateFacilityTest::failedCheckIsCurrentInTheErrorEvent()
{
    QTcpServer closedPort; // a loopback port that refuses connections once it is closed
    // With no port given, the system picks a free one. Its number must be read before close(),
    // after which nothing listens there and a connection fails quickly.
    QVERIFY(closedPort.listen(QHostAddress::LocalHost));
    const quint16 port = closedPort.serverPort();
    closedPort.close();

    // checkingAtEvent starts as true and reasonAtEvent empty, so the values expected below can
    // only come from the "error" handler.
    std::unique_ptr<QObject> facility = create(QStringLiteral(R"(
UpdateFacility {
    property string reasonAtEvent
    property bool checkingAtEvent: true
    property var messages: []
    showDialogs: false
    quitOnTerminationSignals: false
    feedAddress: "http://127.0.0.1:%1/appcast.xml"
    onUpdateEvent: name => {
        if (name === "error") {
            reasonAtEvent = errorString
            checkingAtEvent = checking
        }
    }
    onError: message => messages = messages.concat([message])
    function check() { return checkNow(UpdateFacility.Background) }
})")
                                                   .arg(port));
    QVERIFY(facility);
    QVariant started;
    QVERIFY(QMetaObject::invokeMethod(facility.get(), "check", Q_RETURN_ARG(QVariant, started)));
    // Unlike a refusal, this check does start: the loopback feed is accepted and the failure
    // arrives later, through the event loop.
    QCOMPARE(started, QVariant(true));
    // Runs the event loop until the handler has stored a reason, or fails after Qt Test's time
    // limit.
    QTRY_VERIFY(!facility->property("reasonAtEvent").toString().isEmpty());
    QCOMPARE(facility->property("checkingAtEvent"), QVariant(false));
    QCOMPARE(facility->property("errorString").toString(), facility->property("reasonAtEvent").toString());
    // Exactly one message: a failing check must emit error() once, and it has to have done so by
    // the time the wait above ends.
    QCOMPARE(
        facility->property("messages").toStringList(), QStringList { facility->property("errorString").toString() });
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.value(0).toString()));
}

void QmlUpdateFacilityTest::exposesTheFacilityAndThePromptWithTheirEnums()
{
    // An enum name the module does not export would be undefined, and its int property would stay
    // 0. That could equal a real enum value, but assigning undefined to an int raises a warning,
    // which the last check catches. The -1 marks a missing prompt.
    std::unique_ptr<QObject> facility = create(QStringLiteral(R"(
UpdateFacility {
    property int stage: prompt ? prompt.stage : -1
    readonly property int availableStage: UpdatePrompt.UpdateAvailable
    readonly property int availableEvent: UpdateFacility.UpdateAvailable
    readonly property int downloadedEvent: UpdateFacility.UpdateDownloaded
    readonly property int errorEvent: UpdateFacility.Error
    readonly property int networkError: UpdateFacility.NetworkError
    readonly property int background: UpdateFacility.Background
    showDialogs: false
    quitOnTerminationSignals: false
    feedAddress: "https://127.0.0.1:9/appcast.xml"
    checkInterval: 3600
})"));
    QVERIFY(facility);
    // Both declared options lie within the limits, so neither leaves a reason behind.
    QCOMPARE(facility->property("errorString").toString(), QString());
    QCOMPARE(facility->property("stage").toInt(), int(Solvane::UpdatePrompt::Hidden));
    QCOMPARE(facility->property("availableStage").toInt(), int(Solvane::UpdatePrompt::UpdateAvailable));
    QCOMPARE(facility->property("availableEvent").toInt(),
        static_cast<int>(Solvane::UpdateFacility::Event::UpdateAvailable));
    QCOMPARE(facility->property("downloadedEvent").toInt(),
        static_cast<int>(Solvane::UpdateFacility::Event::UpdateDownloaded));
    QCOMPARE(facility->property("errorEvent").toInt(), static_cast<int>(Solvane::UpdateFacility::Event::Error));
    QCOMPARE(
        facility->property("networkError").toInt(), static_cast<int>(Solvane::UpdateFacility::Error::NetworkError));
    QCOMPARE(
        facility->property("background").toInt(), static_cast<int>(Solvane::UpdateFacility::CheckMode::Background));
    QCOMPARE(facility->property("checking"), QVariant(false));
    QCOMPARE(facility->property("stagedVersion"), QVariant(QString()));
    QCOMPARE(facility->property("error").toInt(), static_cast<int>(Solvane::UpdateFacility::Error::NoError));
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.value(0).toString()));
}

// The content the library's own window shows, in an item of the application's, bound to the
// prompt: it follows the prompt's stage.
void QmlUpdateFacilityTest::showsTheDialogContentForTheApplicationsWindow()
{
    // Ids are not visible from C++, so the aliases on the root item make the two inner objects
    // readable as properties.
    std::unique_ptr<QObject> root = create(QStringLiteral(R"(
Item {
    property alias facility: updates
    property alias content: content
    UpdateFacility {
        id: updates
        showDialogs: false
        quitOnTerminationSignals: false
    }
    UpdateDialogContent {
        id: content
        prompt: updates.prompt
    }
})"));
    QVERIFY(root);
    // The root owns these objects; the raw pointers are good only while it lives.
    auto *content = root->property("content").value<QQuickItem *>();
    QVERIFY(content);
    auto *prompt = root->property("facility").value<QObject *>()->property("prompt").value<Solvane::UpdatePrompt *>();
    QVERIFY(prompt);
    // The driver is a temporary, so the comparisons rely on the prompt keeping what it was told.
    // Bindings follow at once, without an event loop.
    UpdatePromptDriver(prompt).showUpToDate(QStringLiteral("QML Update Facility 1.0.0 is the newest version."));
    // findChild searches the whole object tree by objectName, which makes "updateHeadline" and
    // "updateMessage" names the content's QML has to keep.
    auto *headline = content->findChild<QObject *>(QStringLiteral("updateHeadline"));
    QVERIFY(headline);
    QCOMPARE(headline->property("text").toString(), QStringLiteral("You're up to date!"));
    auto *message = content->findChild<QObject *>(QStringLiteral("updateMessage"));
    QVERIFY(message);
    QCOMPARE(message->property("text").toString(), QStringLiteral("QML Update Facility 1.0.0 is the newest version."));
    // Checked before the possible skip, so platforms without fonts report warnings too.
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.value(0).toString()));
    // Qt's offscreen platform of a Windows build has no font database (under Wine it finds no font):
    // no text has a width there.
    if (QFontDatabase::families().isEmpty())
        QSKIP("No font is known to this platform (Qt's offscreen platform on Windows): the content's size "
              "cannot be shown (its texts are, above)");
    QVERIFY(content->implicitWidth() > 0);
}

// Quick items and the font database need a GUI application object, which QTEST_GUILESS_MAIN would
// not create.
QTEST_MAIN(QmlUpdateFacilityTest)
#include "tst_qmlupdatefacility.moc"
