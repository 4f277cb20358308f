#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>

extern void qml_register_types_Solvane_Updates();

// The plugin of the module Solvane.Updates. Its dialog content is the library's own, which imports
// the library's internal modules from the library's resources: the engine is told to look there.
class SolvaneUpdatesQmlPlugin : public QQmlEngineExtensionPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QQmlEngineExtensionInterface_iid)

public:
    explicit SolvaneUpdatesQmlPlugin(QObject *parent = nullptr)
        : QQmlEngineExtensionPlugin(parent)
    {
        // Keeps the module's type registration linked in.
        volatile auto registration = &qml_register_types_Solvane_Updates;
        Q_UNUSED(registration);
    }

    void initializeEngine(QQmlEngine *engine, const char *uri) override
    {
        Q_UNUSED(uri);
        engine->addImportPath(QStringLiteral("qrc:/"));
    }
};

#include "SolvaneUpdatesQmlPlugin.moc"
