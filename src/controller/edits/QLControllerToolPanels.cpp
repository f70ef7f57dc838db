/*
 * Defines the constructor and destructor where the panel classes' headers are included, because
 * unique_ptr cannot delete a type that is only forward-declared.
 */
#include "controller/edits/QLControllerToolPanels.h"

#include "search/metatags/QLMasterDetailEditor.h"
#include "spotting/tagtodatabase/QLSpotToDatabaseComponent.h"
#include "tags/spellcheck/QLSpellCheckWorker.h"
#include "tags/ucs/UCSHolder.h"
#include "transfer/views/QLCompositeComponent.h"

QLControllerToolPanels::QLControllerToolPanels() = default;
QLControllerToolPanels::~QLControllerToolPanels() = default;
