#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;

namespace Solvane {
class UpdatePrompt;
}

// The prompt model in plain widgets: what the stage says, the release notes, the download's
// progress, and a button for each answer that fits the stage.
class UpdatePanel : public QWidget
{
    Q_OBJECT

public:
    explicit UpdatePanel(Solvane::UpdatePrompt *prompt, QWidget *parent = nullptr);

private:
    void showStage();

    Solvane::UpdatePrompt *m_prompt;
    QLabel *m_headline;
    QTextBrowser *m_notes;
    QProgressBar *m_progress;
    QPushButton *m_install;
    QPushButton *m_installOnQuit;
    QPushButton *m_skip;
    QPushButton *m_later;
    QPushButton *m_cancel;
    QPushButton *m_downloadPage;
};
