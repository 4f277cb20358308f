#pragma once

#include <QtQml/qqml.h>
#include <SolvaneUpdates/UpdatePrompt.h>

// The prompt model, as QML knows it: made by the facility only, its stages as
// UpdatePrompt.UpdateAvailable and so on.
struct UpdatePromptQmlType
{
    Q_GADGET
    QML_FOREIGN(Solvane::UpdatePrompt)
    QML_NAMED_ELEMENT(UpdatePrompt)
    QML_UNCREATABLE("The update facility makes the prompt: use UpdateFacility.prompt")
};
