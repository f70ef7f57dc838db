#include "app/content/TrellisContent.h"

#include "app/results/QLListboxModel.h"

void TrellisContent::openFieldEditor()
{
    ++fieldEditorRequests;

    // The results model edits every selected row from its own floating editor.
    if (resultsModel != nullptr)
        resultsModel->editClickedField();
}
