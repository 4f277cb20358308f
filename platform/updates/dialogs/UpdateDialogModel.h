#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration>

namespace Solvane {
class UpdatePrompt;
}
using Solvane::UpdatePrompt;

// What the update dialog shows for the prompt's stage: its texts, in the application's language,
// and which answers it offers. Both of the dialog's looks (the application's Qt Quick Controls
// style, and Material 3 where the application asks for it) draw this one model.
class UpdateDialogModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(Solvane::UpdatePrompt *prompt READ prompt WRITE setPrompt NOTIFY promptChanged)

    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY changed)
    // Negative while the work's length is unknown.
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed)
    Q_PROPERTY(bool showsReleaseNotes READ showsReleaseNotes NOTIFY changed)
    // The dialog asks something only when it offers an update; it is modal to its window then.
    Q_PROPERTY(bool asksSomething READ asksSomething NOTIFY changed)

    Q_PROPERTY(QString automaticUpdatesLabel READ automaticUpdatesLabel NOTIFY changed)
    Q_PROPERTY(bool offersAutomaticUpdates READ offersAutomaticUpdates NOTIFY changed)
    Q_PROPERTY(QString skipLabel READ skipLabel NOTIFY changed)
    Q_PROPERTY(bool offersSkip READ offersSkip NOTIFY changed)
    Q_PROPERTY(QString laterLabel READ laterLabel NOTIFY changed)
    Q_PROPERTY(bool offersLater READ offersLater NOTIFY changed)
    Q_PROPERTY(QString installOnQuitLabel READ installOnQuitLabel NOTIFY changed)
    Q_PROPERTY(bool offersInstallOnQuit READ offersInstallOnQuit NOTIFY changed)
    Q_PROPERTY(QString installLabel READ installLabel NOTIFY changed)
    Q_PROPERTY(bool offersInstall READ offersInstall NOTIFY changed)
    Q_PROPERTY(QString cancelLabel READ cancelLabel NOTIFY changed)
    Q_PROPERTY(bool offersCancel READ offersCancel NOTIFY changed)
    Q_PROPERTY(QString downloadPageLabel READ downloadPageLabel NOTIFY changed)
    Q_PROPERTY(bool offersDownloadPage READ offersDownloadPage NOTIFY changed)
    // The answer Return gives when no button has the focus.
    Q_PROPERTY(bool downloadPageIsDefault READ downloadPageIsDefault NOTIFY changed)
    Q_PROPERTY(QString okLabel READ okLabel NOTIFY changed)
    Q_PROPERTY(bool offersOk READ offersOk NOTIFY changed)

public:
    explicit UpdateDialogModel(QObject *parent = nullptr);

    UpdatePrompt *prompt() const { return m_prompt; }
    void setPrompt(UpdatePrompt *prompt);

    QString title() const;
    QString headline() const;
    QString message() const;
    QString releaseNotes() const;
    double progress() const;
    bool showsProgress() const;
    bool showsReleaseNotes() const;
    bool asksSomething() const;
    static bool asksSomething(int stage);

    QString automaticUpdatesLabel() const;
    bool offersAutomaticUpdates() const;
    QString skipLabel() const;
    bool offersSkip() const;
    QString laterLabel() const;
    bool offersLater() const;
    QString installOnQuitLabel() const;
    bool offersInstallOnQuit() const;
    QString installLabel() const;
    bool offersInstall() const;
    QString cancelLabel() const;
    bool offersCancel() const;
    QString downloadPageLabel() const;
    bool offersDownloadPage() const;
    bool downloadPageIsDefault() const;
    QString okLabel() const;
    bool offersOk() const;

    // Escape: "later" for an offer, otherwise the dialog goes away.
    Q_INVOKABLE void pressEscape();

signals:
    void promptChanged();
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool offersAnUpdate() const;

    QPointer<UpdatePrompt> m_prompt;
    QMetaObject::Connection m_promptConnection;
};
