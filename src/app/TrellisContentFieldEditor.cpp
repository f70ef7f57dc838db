#include "app/TrellisContent.h"

#include "app/QLListboxModel.h"

void TrellisContent::openFieldEditor()
{
    ++fieldEditorRequests;

    // The results model edits every selected row from its own floating editor.
    if (resultsModel != nullptr)
        resultsModel->editClickedField();
}
