// The QML modules linked into the shared library register themselves when it loads, so that the
// dialogs' engine (and an application's own) finds them without an import path of ours.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Solvane_MaterialPlugin)
Q_IMPORT_QML_PLUGIN(Solvane_Updates_DialogsPlugin)
