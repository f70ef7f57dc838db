#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <array>
#include <functional>

class QLCFArray;
class QLCFDictionary;

/**
    The plug-in rack's controller as the main window sees it: the rack window's slot operations go
    to the callbacks below, which the main content binds to the audition player, and the rack's
    state is read through them at close. One controller for the run, held by counted references;
    the content drops its reference at quit (before the player goes).
*/
class QLVSTHQController : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLVSTHQController>;

    /** The controller, made on first use; it lives while someone holds it. */
    static Ptr getInstance();

    std::function<void (juce::AudioProcessor* plugIn, int slot, bool bypass)> setPlugIn;
    std::function<void (int slot)> removePlugIn;
    std::function<void (int slot, bool bypass)> setBypass;
    std::function<void (const std::array<juce::AudioProcessor*, 24>&, const std::array<bool, 24>&)> setChain;
    std::function<void (const juce::var& assignments, int slot)> setMidiLearn;
    /** Stops and restarts playback around a step that changes nothing else. */
    std::function<void()> restartPlayback;
    std::function<boost::shared_ptr<QLCFDictionary> (int slot)> getSlotState;
    /** The state of every slot, as the rack stores it; null or empty when the rack is empty. */
    std::function<boost::shared_ptr<QLCFArray>()> getRackState;
    /** Loads a verified rack state (recall of a transferred file); unset while no rack is shown. */
    std::function<void (boost::shared_ptr<QLCFArray>)> loadRackState;

    boost::shared_ptr<QLCFArray> copyRackState() const;

private:
    QLVSTHQController() = default;

    JUCE_DECLARE_NON_COPYABLE (QLVSTHQController)
};
