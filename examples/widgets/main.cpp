// A main window with the conventional "Check for Updates..." menu item, scheduled checks and the
// library's own dialogs. Everything about updates is in this file's main().
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QTextStream>
#include <SolvaneUpdates/UpdateFacility.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Widgets Example"));
    QApplication::setOrganizationName(QStringLiteral("Solvane Examples"));
    QApplication::setApplicationVersion(QStringLiteral(EXAMPLE_VERSION));
    if (app.arguments().contains(QStringLiteral("--version"))) {
        QTextStream(stdout) << QApplication::applicationVersion() << Qt::endl;
        return 0;
    }

    // Updates: signed with the publisher's key, checked now (in the background) and every hour.
    Solvane::UpdateFacility::Options options;
    options.publicKey = EXAMPLE_PUBLIC_KEY;
    Solvane::UpdateFacility updates(options);
    QObject::connect(&updates, &Solvane::UpdateFacility::updateEvent,
        [](const QString &event) { QTextStream(stdout) << "update event: " << event << Qt::endl; });
    // A feed given on the command line is used instead of the built-in one.
    const QStringList arguments = app.arguments();
    if (!updates.setFeedAddress(QUrl(arguments.size() > 1 ? arguments.at(1) : QStringLiteral(EXAMPLE_FEED)))
        || !updates.checkNow(Solvane::UpdateFacility::CheckMode::Background) || !updates.setCheckInterval(3600))
        QTextStream(stderr) << "Updates are off: " << updates.errorString() << Qt::endl;

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Widgets Example %1").arg(QApplication::applicationVersion()));
    window.setCentralWidget(new QLabel(QStringLiteral("Version %1").arg(QApplication::applicationVersion())));
    QMenu *help = window.menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("Check for Updates…"), &window, [&] {
        // In the foreground: the dialogs show the check and its outcome.
        if (!updates.checkNow(Solvane::UpdateFacility::CheckMode::Foreground))
            QMessageBox::warning(&window, QStringLiteral("Software Update"), updates.errorString());
    });
    help->addAction(QStringLiteral("&Quit"), &app, &QApplication::quit);
    window.resize(480, 320);
    window.show();
    return app.exec();
}
