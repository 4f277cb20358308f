#include "UpdateDialogs.h"

#include "OfflineNetworkAccess.h"
#include "UpdatePrompt.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

UpdateDialogs::UpdateDialogs(UpdatePrompt *prompt, QObject *parent)
    : QObject(parent)
    , m_prompt(prompt)
{
    // A quick check should not flash a progress window, so "checking" waits a moment; an
    // outcome is shown at once.
    m_checkingDelay.setSingleShot(true);
    m_checkingDelay.setInterval(400);
    connect(&m_checkingDelay, &QTimer::timeout, this, [this] {
        if (m_prompt->stage() != UpdatePrompt::Hidden)
            ensureWindow();
    });
    connect(prompt, &UpdatePrompt::changed, this, [this] {
        if (m_prompt->stage() == UpdatePrompt::Checking && !m_window)
            m_checkingDelay.start();
        else if (m_prompt->stage() != UpdatePrompt::Hidden)
            ensureWindow();
    });
}

UpdateDialogs::~UpdateDialogs()
{
    delete m_window;
}

void UpdateDialogs::ensureWindow()
{
    if (m_window)
        return;
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->setNetworkAccessManagerFactory(&m_offlineNetwork);
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/Solvane/Updates/UpdateWindow.qml")));
    QObject *created
        = component.createWithInitialProperties({ { QStringLiteral("prompt"), QVariant::fromValue(m_prompt) } });
    m_window = qobject_cast<QQuickWindow *>(created);
    if (!m_window) {
        qWarning("The update window could not be created: %s", qPrintable(component.errorString()));
        delete created;
    }
}
