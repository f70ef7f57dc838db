/*
 * Creates rack window hosts through a replaceable factory kept in a function-local static.
 */
#include "rack/controller/QLRackWindowHost.h"

namespace
{
QLRackWindowHost::Factory& installedFactory()
{
    static QLRackWindowHost::Factory factory;
    return factory;
}
}

void QLRackWindowHost::setFactory (Factory factory)
{
    installedFactory() = std::move (factory);
}

std::unique_ptr<QLRackWindowHost> QLRackWindowHost::create (juce::ApplicationCommandTarget* nextTarget)
{
    // An empty std::function tests false, so create returns null.
    return installedFactory() ? installedFactory() (nextTarget) : nullptr;
}
