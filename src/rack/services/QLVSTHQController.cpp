/*
 * Creates the single controller on first request and forwards rack queries to callbacks bound from
 * outside, answering null while a callback is unset. Scans run on the scanner's thread while the
 * caller waits for them to end.
 */
#include "rack/services/QLVSTHQController.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/threads/ThreadPriority.h"
#include "rack/services/QLPlugInScanner.h"
#include "rack/services/QLPlugInSupport.h"

#include <atomic>

namespace
{
    std::atomic<bool> vstControllerCreated { false };
}

QLVSTHQController::Ptr QLVSTHQController::getInstance()
{
    // One controller for the run; holders keep counted references so that it outlives each of them.
    static const Ptr instance = []
    {
        // Set before the object exists. A thread that sees the flag early goes on to
        // getInstance(), where the static's initialisation makes it wait for the finished
        // controller.
        vstControllerCreated = true;
        return Ptr (new QLVSTHQController());
    }();
    return instance;
}

QLVSTHQController::Ptr QLVSTHQController::getInstanceIfCreated()
{
    return vstControllerCreated ? getInstance() : Ptr();
}

std::shared_ptr<QLPlugInSupport> QLVSTHQController::makePlugInSupport (bool keep) const
{
    auto chain = makeChain != nullptr ? makeChain (keep) : std::shared_ptr<QLPlugInSupport>();
    // Without keep, a chain whose plug-ins are all bypassed, by slot flag or by their own
    // parameter, comes back as null.
    return (chain != nullptr && (keep || chain->hasActivePlugIn (true))) ? chain : std::shared_ptr<QLPlugInSupport>();
}

boost::shared_ptr<QLCFArray> QLVSTHQController::copyRackState() const
{
    return getRackState != nullptr ? getRackState() : boost::shared_ptr<QLCFArray>();
}

void QLVSTHQController::scanForNewPlugIns (bool showProgress)
{
    runScan (ScanKind::newFiles, showProgress);
}

void QLVSTHQController::runScan (ScanKind kind, bool showProgress)
{
    ++numScans;

    QLPlugInScanner scanner (kind != ScanKind::fullRescan);
    // Done before the thread starts, so the scan runs with those entries already gone.
    if (kind == ScanKind::wavesShells)
        scanner.removeWavesShellEntries();

    if (showProgress)
    {
        scanner.runThread (juceThreadPriority (5));
    }
    else
    {
        scanner.startThread (juceThreadPriority (5));
        scanner.waitForThreadToExit (-1);
    }
}

bool QLVSTHQController::anySlotHoldsPlugIn() const
{
    const auto state = copyRackState();
    return state != nullptr && state->count() > 0;
}
