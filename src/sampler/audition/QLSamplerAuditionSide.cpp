/*
 * Joins the sampler's MIDI inputs and its page to the callbacks in the player's links. The
 * constructor connects the two input signals; the page is made and hooked up later, when getPage()
 * is first asked for it. The hooks and slots capture this, so they rely on the side outliving the
 * page and the connections.
 */
#include "sampler/audition/QLSamplerAuditionSide.h"

#include "sampler/audition/QLSamplerSupport.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/pages/window/QLSamplerMainPage.h"

QLSamplerAuditionSide::QLSamplerAuditionSide (QLSamplerAudioProcessor& engine, PlayerLinks playerLinks)
    : sampler (engine), links (std::move (playerLinks)), inputs (std::make_unique<QLSamplerSupport> (engine))
{
    primaryConnection = inputs->primaryMidi().connect ([this] (const juce::MidiMessage& m) { links.primaryMidi (m); });
    secondaryConnection = inputs->secondaryMidi().connect ([this] (const juce::MidiMessage& m) { links.secondaryMidi (m); });
}

QLSamplerAuditionSide::~QLSamplerAuditionSide()
{
    // The page's keyboard state points at a listener owned by inputs, so resetting inputs first
    // would leave it dangling.
    page.reset();
    primaryConnection.disconnect();
    secondaryConnection.disconnect();
    inputs.reset();
}

juce::Component* QLSamplerAuditionSide::getPage()
{
    // A null result from the engine is not remembered: the caller gets null and the next call
    // tries again.
    if (page == nullptr)
    {
        page = sampler.createSamplerPage();
        if (page != nullptr)
            hookUp (*page);
    }
    return page.get();
}

void QLSamplerAuditionSide::pageVisibilityChanged (bool visible)
{
    if (page != nullptr)
        page->visibilityChangedByWindow (visible);
}

void QLSamplerAuditionSide::hookUp (QLSamplerMainPage& newPage)
{
    newPage.scanFilesHook = [this] (const juce::StringArray& paths) { links.pathsRequest (paths); };
    newPage.openTransferredFile = [this] (const juce::File& file)
    {
        links.pathsRequest (juce::StringArray (file.getFullPathName()));
    };
    // A slot recorder's finished take goes the same way as an activated transfer.
    newPage.fileCallback = newPage.openTransferredFile;
    newPage.recallSettingsHook = [this] (boost::shared_ptr<QLCFDictionary> record) { links.recordRequest (record); };
    newPage.sustainHook = [this] (bool on)
    {
        // Controller 64 is the sustain pedal, 127 for down and 0 for up. The message goes directly
        // to playNow rather than through the primary signal, stamped in seconds.
        auto message = juce::MidiMessage::controllerEvent (1, 64, on ? 127 : 0);
        message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
        links.playNow (message);
    };
    newPage.targetParameterHook = [this] (int slot, const juce::String& parameterId)
    {
        sampler.setControlTarget (slot, parameterId);
    };
    // The page's keyboard state dies with the page, which goes before the MIDI inputs.
    newPage.getKeyboardState().addListener (&inputs->getKeyboardListener());
}

void QLSamplerAuditionSide::install()
{
    // Hands over a factory, so no side is built at this point.
    QLSamplerSide::install ([] (QLSamplerAudioProcessor& engine, PlayerLinks links) -> std::unique_ptr<QLSamplerSide>
                            { return std::make_unique<QLSamplerAuditionSide> (engine, std::move (links)); });
}
