#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

#include <atomic>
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

    /** Held by the jobs that use the results list's undo manager and the database from other
        threads (the UCS assignment body, the cloud lookup's changes); counted while they run so
        that Undo and Redo stay disabled. */
    juce::CriticalSection editJobLock;
    std::atomic<int> editJobsRunning { 0 };
};
