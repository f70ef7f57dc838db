#include "rack/services/QLVSTHQController.h"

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
