#pragma once

#include "OfflineNetworkAccess.h"

#include <memory>
#include <QColor>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QTimer>

class QQmlEngine;
class QQuickWindow;
class QWindow;
namespace Solvane {
class UpdatePrompt;
}
using Solvane::UpdatePrompt;

// The facility's own window. It is made the first time the prompt has something to show, with
// an engine of its own, so an application that never sees an update dialog pays nothing for it;
// and not before the application's own windows have drawn their first frame, so that a check
// answered quickly at start-up does not hold back the application's first picture.
class UpdateDialogs : public QObject
{
    Q_OBJECT

public:
    // seedColor: the seed of a Material 3 dialog; invalid: the application's Qt Quick Controls
    // style. dialogParent: the window the
    // dialog belongs to; null: the application's active one.
    UpdateDialogs(
        UpdatePrompt *prompt, QColor seedColor = {}, QWindow *dialogParent = nullptr, QObject *parent = nullptr);
    ~UpdateDialogs() override;

    QQuickWindow *window() const { return m_window; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ensureWindow();
    void showOnceTheApplicationHasDrawn();
    // The window the dialog belongs to: the one the application named, else the focused one of
    // the application's, else its first shown top-level window.
    QWindow *applicationWindow() const;
    // Transient for that window and centred on it, inside its screen, each time the dialog is
    // about to show.
    void placeOverTheApplication();
    void setModality();
    void centreOn(const QWindow *application);
    void keepCentred();
    bool movedByThePerson() const;

    UpdatePrompt *m_prompt;
    QColor m_seedColor;
    QPointer<QWindow> m_dialogParent;
    OfflineNetworkAccessManagerFactory m_offlineNetwork; // outlives the engine that uses it
    std::unique_ptr<QQmlEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    bool m_placed = false; // while shown
    bool m_changingModality = false;
    QPoint m_centredAt;
    QMargins m_centredWithFrame; // the frame known when it was centred
    QTimer m_checkingDelay;
    QTimer m_firstFrameWait;
    QList<QMetaObject::Connection> m_firstFrameConnections;
    QSet<const QQuickWindow *> m_windowsSeenDrawing; // compared, never dereferenced
};
