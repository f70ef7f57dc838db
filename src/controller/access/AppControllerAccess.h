#pragma once

#include "QLJuce.h"

#include "network/daemon/QLUserPerms.h"

#include <boost/shared_ptr.hpp>

#include <functional>

class QLCFDictionary;

/**
    One-line access to the application controller's state and services for components that hold
    no pointer to it. Each function takes the controller (made on first use) and forwards; only
    fetchServerOverview never makes one. They run on the caller's thread and report nothing of
    their own.
*/
namespace AppControllerAccess
{
/** Where a stored path can be opened now: a local path or an "http" address; empty when nowhere. */
juce::String locateFile (const juce::String& storedPath, int flag);
/** The loaded sound's source type (0 for a record of the open database). */
unsigned int getCurrentSourceType();
int getCurrentRecID();
/** A new shared reference to the loaded sound's record, or null. */
boost::shared_ptr<QLCFDictionary> getCurrentSoundRecord();
juce::String getMonitorMatrix();
float getPitchRatio();
/** The shared server's overview of the path hash when a controller exists; else an empty block. */
juce::MemoryBlock fetchServerOverview (const juce::String& pathHash, int ignored,
                                       const std::function<void (const juce::MemoryBlock&)>& callback);
QLUserPerms::Ptr getAccessRights();

/** Gives the spot-list view what it asks of the controller and the results list (start-up). */
void installSpotViewServices();
}
