// The language of the facility's texts: the system's, as the environment sets it before the
// application starts, unless the application brings its own translation of the library. Each case
// runs the facility in a process of its own, started from this program with the case's language.
#include <cstdio>
#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QUrl>
#include <SolvaneUpdates/UpdateFacility.h>

using Solvane::UpdateFacility;

namespace {

const char *const kChildMode = "--print-refusal";

// An application's own words for the library's refusal of a feed address (and nothing else).
class ApplicationTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (QLatin1String(context) == QLatin1String("UpdateCheck")
            && QLatin1String(sourceText) == QLatin1String("The update feed address is refused: %1"))
            return QStringLiteral("Our own words: %1");
        return {};
    }
    bool isEmpty() const override { return false; }
};

// The child: makes a facility, asks it to use an address it refuses, and prints the refusal.
// `ownTranslation` is "none", "before" (installed before the facility is made) or "after".
int printRefusal(int argc, char **argv, const QString &ownTranslation)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    QSettings settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    ApplicationTranslator own;
    if (ownTranslation == QLatin1String("before"))
        QCoreApplication::installTranslator(&own);
    UpdateFacility::Options options;
    options.applicationName = QStringLiteral("Language Test");
    options.runningVersion = QStringLiteral("1.0.0");
    options.showDialogs = false;
    options.relaunch = false;
    options.quitOnTerminationSignals = false;
    options.settings = &settings;
    options.cacheFolder = folder.filePath(QStringLiteral("cache"));
    UpdateFacility facility(options);
    if (ownTranslation == QLatin1String("after"))
        QCoreApplication::installTranslator(&own);
    if (facility.setFeedAddress(QUrl(QStringLiteral("ftp://updates.example.org/appcast.xml"))))
        return 2;
    const QByteArray text = facility.errorString().toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return 0;
}

const QString kEnglish = QStringLiteral("The update feed address is refused: the address must use https, not ftp");
const QString kGerman
    = QStringLiteral("Die Adresse des Update-Feeds wird abgelehnt: die Adresse muss https verwenden, nicht ftp");
const QString kPortuguese
    = QStringLiteral("O endereço do feed de atualizações foi recusado: o endereço deve usar https, não ftp");

} // namespace

class LibraryLanguageTest : public QObject
{
    Q_OBJECT

private slots:
    void refusalIsInTheSystemsLanguage_data();
    void refusalIsInTheSystemsLanguage();
};

void LibraryLanguageTest::refusalIsInTheSystemsLanguage_data()
{
    QTest::addColumn<QString>("language"); // LANGUAGE
    QTest::addColumn<QString>("all"); // LC_ALL
    QTest::addColumn<QString>("lang"); // LANG
    QTest::addColumn<QString>("ownTranslation");
    QTest::addColumn<QString>("shown");
    QTest::newRow("German by LANG") << ""
                                    << ""
                                    << "de_DE.UTF-8"
                                    << "none" << kGerman;
    QTest::newRow("German by LC_ALL over LANG") << ""
                                                << "de_DE.UTF-8"
                                                << "pt_BR.UTF-8"
                                                << "none" << kGerman;
    QTest::newRow("Brazilian Portuguese by LANG") << ""
                                                  << ""
                                                  << "pt_BR.UTF-8"
                                                  << "none" << kPortuguese;
    QTest::newRow("LANGUAGE=pt_BR:de before LANG") << "pt_BR:de"
                                                   << ""
                                                   << "de_DE.UTF-8"
                                                   << "none" << kPortuguese;
    QTest::newRow("LANGUAGE's first shipped language") << "fr:de"
                                                       << ""
                                                       << "fr_FR.UTF-8"
                                                       << "none" << kGerman;
    QTest::newRow("C") << ""
                       << "C"
                       << ""
                       << "none" << kEnglish;
    QTest::newRow("English") << ""
                             << ""
                             << "en_US.UTF-8"
                             << "none" << kEnglish;
    QTest::newRow("a language not shipped") << ""
                                            << ""
                                            << "sw_KE.UTF-8"
                                            << "none" << kEnglish;
    // The application's translator decides where it translates the library's text: installed
    // first, the library loads none of its own; installed later, it is asked first.
    QTest::newRow("application's translation, installed first") << ""
                                                                << ""
                                                                << "de_DE.UTF-8"
                                                                << "before"
                                                                << "Our own words: the address must use https, not ftp";
    QTest::newRow("application's translation, installed later")
        << ""
        << ""
        << "de_DE.UTF-8"
        << "after"
        << "Our own words: die Adresse muss https verwenden, nicht ftp";
}

void LibraryLanguageTest::refusalIsInTheSystemsLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, all);
    QFETCH(QString, lang);
    QFETCH(QString, ownTranslation);
    QFETCH(QString, shown);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" })
        environment.remove(QLatin1String(name));
    const auto setIfGiven = [&environment](const char *name, const QString &value) {
        if (!value.isEmpty())
            environment.insert(QLatin1String(name), value);
    };
    setIfGiven("LANGUAGE", language);
    setIfGiven("LC_ALL", all);
    setIfGiven("LANG", lang);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), { QLatin1String(kChildMode), ownTranslation });
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, child.readAllStandardError());
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), shown);
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], kChildMode) == 0)
        return printRefusal(argc, argv, QString::fromLocal8Bit(argv[2]));
    QCoreApplication application(argc, argv);
    LibraryLanguageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_librarylanguage.moc"
