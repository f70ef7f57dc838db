#pragma once

#include "QLJuce.h"
#include "sampler/pages/window/QLSamplerStateSource.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include <functional>
#include <list>
#include <memory>

class QLCFDictionary;
class QLSynthesiser;
class QLSamplerAudioProcessor;

/**
    The sampler's main page as the engine, the player, the controller, the main content and the
    layer panels see it. The full page (`QLFerriteMainPage` of the sampler pages) implements it;
    the engine makes it through the maker the pages install at start-up and the player takes it
    from the engine. Message thread only, except where said.
*/
class QLSamplerMainPage : public juce::Component,
                          public QLSamplerStateSource
{
public:
    QLSamplerMainPage() = default;
    ~QLSamplerMainPage() override = default;

    /** The recorder's state tree the controller follows ("recState", "pauseState", "source",
        "getRecordTime"); given once by the main content before the window is first built. */
    virtual void setStateTree (juce::ValueTree state) = 0;

    /** The sampler window showing the page was shown or hidden. */
    virtual void visibilityChangedByWindow (bool visible) = 0;

    /** Sets the engine's current slot; out-of-range values are wrapped by the page. */
    virtual void setCurrentSlot (int slotIndex) = 0;

    /** The load progress (0..1) disables the page and shows the bar; a negative value enables
        the page again and hides the bar about 100 ms later. */
    virtual void setProgress (double value) = 0;

    /** Brings slot i's layer panel up to date with its layer. */
    virtual void showLayer (int slotIndex) = 0;

    /** Refreshes every slot strip and repaints the side panel. */
    virtual void refreshSlots() = 0;

    /** Removes every layer panel and slot strip and the engine's slots; with `rebuild` the engine
        makes its default slots again. */
    virtual void resetSlots (bool rebuild) = 0;

    /** The layer panel and slot strip of a slot the engine added (one per slot, in slot order). */
    virtual void createLayerComponent (QLSynthesiser* slot) = 0;

    /** Selects the newest recording of the transfer list, when it has one. */
    virtual void selectNewestRecording() = 0;

    /** Writes the engine's state as "backup.fe88" into the library folder (the effect panels
        call it before a plug-in is chosen). */
    virtual void saveBackupPatch() = 0;

    /** Closes the plug-in editors of every slot. */
    virtual void closeAllPluginEditors() = 0;

    /** Moves the plug-in editors of the current slot by the sampler window's move. */
    virtual void moveFloatingEditors (juce::Point<int> delta) = 0;

    /** The on-screen keyboard's state; the player listens to it so that its keys reach the engine. */
    virtual juce::MidiKeyboardState& getKeyboardState() = 0;

    //==============================================================================
    // What the page's commands call out through; installed by the audition player when it makes
    // the page, empty until then (a command finding its hook empty does nothing).
    /** The transfer list calls it with an activated file. */
    std::function<void (const juce::File&)> openTransferredFile;
    /** The sustain pedal's state into the player's MIDI input. */
    std::function<void (bool)> sustainHook;
    /** Recalls the settings stored with a recording. */
    std::function<void (boost::shared_ptr<QLCFDictionary>)> recallSettingsHook;
    /** Scans the files into the current library. */
    std::function<void (const juce::StringArray&)> scanFilesHook;
    /** Makes (slot, parameter id) the engine's MIDI target. */
    std::function<void (int, const juce::String&)> targetParameterHook;
    /** Where the page hands each finished recording of a slot recorder. */
    std::function<void (const juce::File&)> fileCallback;
    /** Gives the file to fileCallback; an empty callback is a logged assertion and the file goes
        nowhere. */
    void handOverRecording (const juce::File& file)
    {
        if (! fileCallback)
        {
            juce::logAssertion ("QLSamplerMainPage.cpp", 61);
            return;
        }
        fileCallback (file);
    }

    /** Keeps a connection for the page's life (the engine's signals that feed it). */
    void keepConnection (const boost::signals2::connection& connection)  { connections.emplace_back (connection); }

    /** What the engine's editor factory makes; installed at start-up by the sampler pages. */
    using Maker = std::function<std::unique_ptr<QLSamplerMainPage> (QLSamplerAudioProcessor&)>;
    static void setMaker (Maker maker);
    /** A new page for the engine; none while no maker is installed. */
    static std::unique_ptr<QLSamplerMainPage> make (QLSamplerAudioProcessor& engine);
    static bool hasMaker();

private:
    std::list<boost::signals2::scoped_connection> connections;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerMainPage)
};
