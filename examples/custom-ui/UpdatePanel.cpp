/*
 * Shows the state of an UpdatePrompt and passes the user's answers back to it. The constructor
 * builds the widgets once and ties each button straight to a function of the prompt; showStage
 * then refreshes everything whenever the prompt emits changed. The panel keeps no update state of
 * its own, so a button press shows its effect only once the prompt reports it.
 */
#include "UpdatePanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <SolvaneUpdates/UpdatePrompt.h>

using Solvane::UpdatePrompt;

UpdatePanel::UpdatePanel(UpdatePrompt *prompt, QWidget *parent)
    : QWidget(parent)
    , m_prompt(prompt)
    , m_headline(new QLabel)
    , m_notes(new QTextBrowser)
    , m_progress(new QProgressBar)
    , m_install(new QPushButton(QStringLiteral("Install Update")))
    , m_installOnQuit(new QPushButton(QStringLiteral("Install on Quit")))
    , m_skip(new QPushButton(QStringLiteral("Skip This Version")))
    , m_later(new QPushButton(QStringLiteral("Remind Me Later")))
    , m_cancel(new QPushButton(QStringLiteral("Cancel")))
    , m_downloadPage(new QPushButton(QStringLiteral("Open Download Page")))
{
    setWindowTitle(QStringLiteral("Software Update"));
    m_headline->setWordWrap(true);
    // The notes arrive sanitised; links open in the desktop's browser, never in the panel.
    m_notes->setOpenExternalLinks(true);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : { m_skip, m_later, m_downloadPage, m_cancel, m_installOnQuit, m_install })
        buttons->addWidget(button);
    // The widgets were made without a parent. Adding them to layouts installed on this panel makes
    // them its children, so it deletes them.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_headline);
    layout->addWidget(m_notes, 1);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    connect(m_install, &QPushButton::clicked, prompt, &UpdatePrompt::installUpdate);
    connect(m_installOnQuit, &QPushButton::clicked, prompt, &UpdatePrompt::installOnQuit);
    connect(m_skip, &QPushButton::clicked, prompt, &UpdatePrompt::skipThisVersion);
    connect(m_later, &QPushButton::clicked, prompt, &UpdatePrompt::remindMeLater);
    connect(m_cancel, &QPushButton::clicked, prompt, &UpdatePrompt::cancel);
    connect(m_downloadPage, &QPushButton::clicked, prompt, &UpdatePrompt::openDownloadPage);
    connect(prompt, &UpdatePrompt::changed, this, &UpdatePanel::showStage);
    // A signal emitted before the connection is not repeated, so the stage the prompt is already
    // in is drawn once here, after all the widgets exist.
    showStage();
}

// Sets everything on each call, whatever stage came before, so no widget keeps a leftover. Hidden
// takes the default branch too, but its text stays out of sight.
void UpdatePanel::showStage()
{
    const UpdatePrompt::Stage stage = m_prompt->stage();
    const bool offer = stage == UpdatePrompt::UpdateAvailable;
    switch (stage) {
    case UpdatePrompt::Checking:
        m_headline->setText(QStringLiteral("Checking for updates…"));
        break;
    case UpdatePrompt::UpdateAvailable:
        m_headline->setText(QStringLiteral("%1 %2 is available; you have %3.")
                                .arg(m_prompt->applicationName(), m_prompt->newVersion(), m_prompt->runningVersion()));
        break;
    case UpdatePrompt::Downloading:
        m_headline->setText(QStringLiteral("Downloading %1: %2").arg(m_prompt->newVersion(), m_prompt->progressText()));
        break;
    case UpdatePrompt::Installing:
        m_headline->setText(QStringLiteral("Installing %1…").arg(m_prompt->newVersion()));
        break;
    default: // up to date, or a failure: the prompt's own sentence
        m_headline->setText(m_prompt->message());
    }
    m_notes->setHtml(m_prompt->releaseNotes());
    m_notes->setVisible(offer && !m_prompt->releaseNotes().isEmpty());
    m_progress->setVisible(stage == UpdatePrompt::Downloading || stage == UpdatePrompt::Installing);
    // Below 0 the size is unknown: a busy bar.
    m_progress->setRange(0, m_prompt->progress() < 0 ? 0 : 100);
    // Progress is a fraction: 0.42 becomes 42. A negative one is raised to 0, the only value the
    // busy bar's range holds.
    m_progress->setValue(int(100 * qMax(0.0, m_prompt->progress())));
    m_install->setVisible(offer && !m_prompt->manualInstall());
    m_installOnQuit->setVisible(offer && !m_prompt->manualInstall());
    // A critical update cannot be skipped here, only put off.
    m_skip->setVisible(offer && !m_prompt->critical());
    m_later->setVisible(offer);
    m_cancel->setVisible(stage == UpdatePrompt::Checking || stage == UpdatePrompt::Downloading);
    m_downloadPage->setVisible(m_prompt->canOpenDownloadPage());
    // Comes last, so the panel appears with its contents already up to date.
    setVisible(stage != UpdatePrompt::Hidden);
}
