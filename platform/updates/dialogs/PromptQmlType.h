#pragma once

#include <QtQml/qqml.h>
#include <SolvaneUpdates/UpdatePrompt.h>

using Solvane::UpdatePrompt;

// The public prompt model, as the dialogs' QML knows it.
struct UpdatePromptForeign
{
    Q_GADGET
    QML_FOREIGN(Solvane::UpdatePrompt)
    QML_NAMED_ELEMENT(UpdatePrompt)
    QML_UNCREATABLE("The update facility owns the prompt")
};
