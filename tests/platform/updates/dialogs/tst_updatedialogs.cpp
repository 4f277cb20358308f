#include "PromptQmlType.h"
#include "UpdateDialogs.h"

#include <QQuickWindow>
#include <QtTest>

// When the facility's window appears, measured against the application's own window.
class UpdateDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void waitsForTheApplicationsFirstFrame();
    void appearsAtOnceWithoutAnApplicationWindow();
};

// A check answered before the application has drawn anything (a fast server at start-up) must
// not put the dialog's engine and window in front of the application's first frame.
void UpdateDialogsTest::waitsForTheApplicationsFirstFrame()
{
    UpdatePrompt prompt(QStringLiteral("Solvane Demo"), QStringLiteral("1.0.0"));
    UpdateDialogs dialogs(&prompt);
    QQuickWindow application;
    application.resize(200, 200);
    int framesDrawn = 0;
    connect(&application, &QQuickWindow::frameSwapped, this, [&] { ++framesDrawn; });
    application.show();

    prompt.showUpToDate(QStringLiteral("Solvane Demo 1.0.0 is the newest version."));
    QVERIFY(!dialogs.window());
    QTRY_VERIFY(dialogs.window());
    QVERIFY(framesDrawn > 0);
    QTRY_VERIFY(dialogs.window()->isVisible());
}

void UpdateDialogsTest::appearsAtOnceWithoutAnApplicationWindow()
{
    UpdatePrompt prompt(QStringLiteral("Solvane Demo"), QStringLiteral("1.0.0"));
    UpdateDialogs dialogs(&prompt);
    prompt.showCheckFailed(QStringLiteral("The update server answered 404 Not Found."));
    QVERIFY(dialogs.window());
    QTRY_VERIFY(dialogs.window()->isVisible());
}

QTEST_MAIN(UpdateDialogsTest)
#include "tst_updatedialogs.moc"
