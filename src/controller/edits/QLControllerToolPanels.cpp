#include "controller/edits/QLControllerToolPanels.h"

#include "search/metatags/QLMasterDetailEditor.h"
#include "spotting/services/QLSpotToDatabaseComponent.h"
#include "tags/spellcheck/QLSpellCheckWorker.h"
#include "tags/ucs/UCSHolder.h"
#include "transfer/services/QLCompositeComponent.h"

QLControllerToolPanels::QLControllerToolPanels() = default;
QLControllerToolPanels::~QLControllerToolPanels() = default;
