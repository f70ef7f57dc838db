#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

#include <memory>

class QLCompositeComponent;
class QLMasterDetailEditor;
class QLSpellCheckWorker;
class QLSpotToDatabaseComponent;
class UCSHolder;

/**
    The panels of the application controller's tool windows (spell check, metatag editor, UCS
    tagger, combine, tag to database) and the connections they keep. Made on first use of a tool
    window and kept by the controller, which deletes the windows first (a window shows its panel
    without owning it). Message thread only.
*/
struct QLControllerToolPanels
{
    QLControllerToolPanels();
    ~QLControllerToolPanels();

    std::unique_ptr<QLSpellCheckWorker> spellCheckWorker;
    std::unique_ptr<QLMasterDetailEditor> metatagEditor;
    std::unique_ptr<UCSHolder> ucsHolder;
    std::unique_ptr<QLCompositeComponent> compositeComponent;
    std::unique_ptr<QLSpotToDatabaseComponent> spotToDatabasePanel;
    boost::signals2::scoped_connection selectionCountConnection, targetListConnection;
};
