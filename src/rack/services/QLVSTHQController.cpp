#include "rack/services/QLVSTHQController.h"

#include "foundation/values/QLCFArray.h"

QLVSTHQController::Ptr QLVSTHQController::getInstance()
{
    // One controller for the run; holders keep counted references so that it outlives each of them.
    static const Ptr instance (new QLVSTHQController());
    return instance;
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
