#include "rack/services/QLVSTHQController.h"

#include "foundation/values/QLCFArray.h"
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
    return (chain != nullptr && (keep || chain->hasActivePlugIn (true))) ? chain : std::shared_ptr<QLPlugInSupport>();
}

boost::shared_ptr<QLCFArray> QLVSTHQController::copyRackState() const
{
    return getRackState != nullptr ? getRackState() : boost::shared_ptr<QLCFArray>();
}

void QLVSTHQController::scanForNewPlugIns (bool showProgress)
{
    juce::ignoreUnused (showProgress);
    ++numScans;
    juce::Logger::writeToLog ("Scanning for new plug-ins: no plug-in formats are hosted yet");
}

bool QLVSTHQController::anySlotHoldsPlugIn() const
{
    const auto state = copyRackState();
    return state != nullptr && state->count() > 0;
}
