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

// The child: makes a facility, asks it for something it refuses, and prints the refusal.
// `ownTranslation` is "none", "before" (installed before the facility is made) or "after";
// `refused` is "address" (an unusable feed address) or "interval" (a check interval of one second,
// a count in the text).
int printRefusal(int argc, char **argv, const QString &ownTranslation, const QString &refused)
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
    const bool accepted = refused == QLatin1String("interval")
        ? facility.setCheckInterval(1)
        : facility.setFeedAddress(QUrl(QStringLiteral("ftp://updates.example.org/appcast.xml")));
    if (accepted)
        return 2;
    const QByteArray text = facility.errorString().toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return 0;
}

const QString kEnglish = QStringLiteral("The update feed address is refused: the address must use https, not ftp");
const QString kGerman
    = QStringLiteral("Die Adresse des Update-Feeds wird abgelehnt: die Adresse muss https verwenden, nicht ftp");
const QString kOneSecondEnglish = QStringLiteral("A check interval of 1 second is refused: use 0 to turn scheduled "
                                                 "checks off, or from 3600 to 31622400 seconds (an hour to a year)");
const QString kOneSecondGerman
    = QStringLiteral("Ein Prüfintervall von 1 Sekunde wird abgelehnt: verwenden Sie 0, um geplante Prüfungen "
                     "auszuschalten, oder 3.600 bis 31.622.400 Sekunden (eine Stunde bis ein Jahr)");
const QString kOneSecondPortuguese
    = QStringLiteral("Um intervalo de verificação de 1 segundo foi recusado: use 0 para desativar as verificações "
                     "programadas, ou de 3.600 a 31.622.400 segundos (de uma hora a um ano)");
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
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("shown");
    struct Case
    {
        const char *name;
        const char *language;
        const char *all;
        const char *lang;
        const char *ownTranslation;
        const char *refused;
        QString shown;
    };
    const Case cases[] = {
        { "German by LANG", "", "", "de_DE.UTF-8", "none", "address", kGerman },
        { "German by LC_ALL over LANG", "", "de_DE.UTF-8", "pt_BR.UTF-8", "none", "address", kGerman },
        { "Brazilian Portuguese by LANG", "", "", "pt_BR.UTF-8", "none", "address", kPortuguese },
        { "LANGUAGE=pt_BR:de before LANG", "pt_BR:de", "", "de_DE.UTF-8", "none", "address", kPortuguese },
        { "LANGUAGE's first shipped language", "fr:de", "", "fr_FR.UTF-8", "none", "address", kGerman },
        { "C", "", "C", "", "none", "address", kEnglish },
        { "English", "", "", "en_US.UTF-8", "none", "address", kEnglish },
        { "a language not shipped", "", "", "sw_KE.UTF-8", "none", "address", kEnglish },
        // A count picks the word's number in each language, English included.
        { "one second, English", "", "", "en_US.UTF-8", "none", "interval", kOneSecondEnglish },
        { "one second, German", "", "", "de_DE.UTF-8", "none", "interval", kOneSecondGerman },
        { "one second, Brazilian Portuguese", "", "", "pt_BR.UTF-8", "none", "interval", kOneSecondPortuguese },
        // The application's translator decides where it translates the library's text: installed
        // first, the library loads none of its own; installed later, it is asked first.
        { "application's translation, installed first", "", "", "de_DE.UTF-8", "before", "address",
            QStringLiteral("Our own words: the address must use https, not ftp") },
        { "application's translation, installed later", "", "", "de_DE.UTF-8", "after", "address",
            QStringLiteral("Our own words: die Adresse muss https verwenden, nicht ftp") },
    };
    for (const Case &row : cases)
        QTest::newRow(row.name) << QString::fromUtf8(row.language) << QString::fromUtf8(row.all)
                                << QString::fromUtf8(row.lang) << QString::fromUtf8(row.ownTranslation)
                                << QString::fromUtf8(row.refused) << row.shown;
}

void LibraryLanguageTest::refusalIsInTheSystemsLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, all);
    QFETCH(QString, lang);
    QFETCH(QString, ownTranslation);
    QFETCH(QString, refused);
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
    child.start(QCoreApplication::applicationFilePath(), { QLatin1String(kChildMode), ownTranslation, refused });
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, child.readAllStandardError());
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), shown);
}

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], kChildMode) == 0)
        return printRefusal(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QCoreApplication application(argc, argv);
    LibraryLanguageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_librarylanguage.moc"
