/*
 * Declares the object through which C++ and the QML dialogs exchange one prompt's state. C++
 * changes it with the show methods, QML reads it through read-only properties, and the invokable
 * answers come back to C++ as request signals. The single changed() signal serves every property
 * that can change, so one emission refreshes all their bindings.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the facility's dialogs show, and the person's answers. The dialogs bind to it; the
// facility drives it.
class UpdatePrompt : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The update facility owns the prompt")

    Q_PROPERTY(Stage stage READ stage NOTIFY changed)
    Q_PROPERTY(QString applicationName READ applicationName CONSTANT)
    Q_PROPERTY(QString installedVersion READ installedVersion CONSTANT)
    Q_PROPERTY(QString newVersion READ newVersion NOTIFY changed)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool critical READ critical NOTIFY changed)

public:
    enum Stage { Hidden, Checking, UpToDate, UpdateAvailable, CheckFailed };
    Q_ENUM(Stage)

    UpdatePrompt(QString applicationName, QString installedVersion, QObject *parent = nullptr);

    Stage stage() const { return m_stage; }
    QString applicationName() const { return m_applicationName; }
    QString installedVersion() const { return m_installedVersion; }
    QString newVersion() const { return m_newVersion; }
    QString releaseNotes() const { return m_releaseNotes; }
    QString message() const { return m_message; }
    bool critical() const { return m_critical; }

    void showChecking();
    void showUpToDate(const QString &message);
    void showUpdateAvailable(const QString &newVersion, const QString &releaseNotes, bool critical);
    // Leaves the stage as it is, so notes can be replaced while an update is on show.
    void setReleaseNotes(const QString &releaseNotes);
    void showCheckFailed(const QString &message);
    void hide();

    // The person's answers.
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void skipThisVersion();
    // Sends no request; listeners see only changed() with the stage Hidden.
    Q_INVOKABLE void remindMeLater();
    Q_INVOKABLE void installUpdate();
    Q_INVOKABLE void dismiss();

signals:
    void changed();
    void cancelRequested();
    void skipRequested();
    void installRequested();

private:
    // Stage changes go through here, since writing m_stage directly would not notify the bindings.
    void setStage(Stage stage);

    Stage m_stage = Hidden;
    QString m_applicationName;
    QString m_installedVersion;
    QString m_newVersion;
    QString m_releaseNotes;
    // Shared by UpToDate and CheckFailed. Other stages leave the old text in place, so read it
    // together with the stage.
    QString m_message;
    bool m_critical = false;
};
