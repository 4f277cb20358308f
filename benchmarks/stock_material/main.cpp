// The counter page as a Qt developer would write it with Qt Quick Controls' stock Material style,
// and no update facility: the start-up figure the application is measured against (startup.py).
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Solvane/StockMaterial/stock_material/StockMaterialPage.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
