/*
 * Keeps the open MIDI ports in step with the sampler's two device names. The constructor picks the
 * starting names from the preferences and the device list, then calls valueChanged() itself; later
 * changes arrive there through the Value listeners. Each accepted change closes the whole set of
 * ports, stores the changed name and reopens from both names.
 */
#include "sampler/audition/QLSamplerSupport.h"

#include "app/preferences/QLApplication.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"

QLSamplerSupport::QLSamplerSupport (QLSamplerAudioProcessor& sampler)
    : callback (std::make_unique<QLMidiCallback>()),
      secondary (std::make_unique<QLSecondaryMidiDevice> (&sampler))
{
    // After referTo the members share the engine's value sources, so assigning a name here changes
    // it in the sampler too.
    primaryName.referTo (sampler.primaryMidiDevice);
    secondaryName.referTo (sampler.secondaryMidiDevice);

    auto application = QLApplication::getInstance();
    auto& prefs = application->ferritePrefs;
    const auto devices = QLMidiDevices::current().getInputNames();

    auto primary = prefs.getProperty ("lastMidiDevice").toString();
    if (primary.isEmpty() || ! devices.contains (primary))
    {
        // Cleared so that the name stays empty, and no primary is opened, when the loop passes
        // over every device.
        primary = {};
        for (const auto& name : devices)
            if (! isPassedOverAutomatically (name))
            {
                primary = name;
                break;
            }
    }
    if (primary.isNotEmpty())
    {
        juce::Logger::writeToLog ("opening Midi Device:" + primary);
        primaryName = primary;
        // The listeners are added further down, so the port is opened by a direct call.
        valueChanged (primaryName);
    }

    // A stored secondary at the head of the list is not reopened: the first device is where the
    // automatic primary choice would land.
    const auto second = prefs.getProperty ("secondaryMidiDevice").toString();
    // With devices A and B, B has index 1 and is opened; a missing name gives -1 and fails the
    // same test as index 0.
    if (second.isNotEmpty() && devices.indexOf (second) > 0)
    {
        juce::Logger::writeToLog ("opening Secondary Midi Device:" + second);
        secondaryName = second;
        valueChanged (secondaryName);
    }

    primaryName.addListener (this);
    secondaryName.addListener (this);
}

QLSamplerSupport::~QLSamplerSupport()
{
    primaryName.removeListener (this);
    secondaryName.removeListener (this);
    // The ports were opened with raw pointers to the two callbacks, so they must go first. Members
    // are destroyed in reverse order of declaration, which would free the callbacks before the
    // ports.
    closeInputs();
    secondary.reset();
    callback.reset();
}

bool QLSamplerSupport::isPassedOverAutomatically (const juce::String& name)
{
    return name.startsWith ("Network") || name.contains ("IAC") || name.containsIgnoreCase ("Touch")
        || name.startsWithIgnoreCase ("Midi Through");
}

void QLSamplerSupport::startInputs()
{
    for (auto& input : inputs)
        input->start();
}

bool QLSamplerSupport::hasSecondaryDevice() const
{
    return openSecondary.isNotEmpty();
}

void QLSamplerSupport::closeInputs()
{
    for (auto it = inputs.rbegin(); it != inputs.rend(); ++it)
        (*it)->stop();
    while (! inputs.empty())
        inputs.pop_back();
    openSecondary = {};
}

void QLSamplerSupport::valueChanged (juce::Value& value)
{
    const bool primaryChanged = value.refersToSameSourceAs (primaryName);
    // JUCE passes listeners a copy of the Value, so the shared source, not the address, tells
    // which name changed.
    if (! primaryChanged && ! value.refersToSameSourceAs (secondaryName))
        return;

    closeInputs();

    auto application = QLApplication::getInstance();
    // Stored before the port is opened, so an empty name or one that fails to open is remembered
    // as well.
    if (primaryChanged)
        application->ferritePrefs.setProperty ("lastMidiDevice", primaryName.toString(), nullptr);
    else
        application->ferritePrefs.setProperty ("secondaryMidiDevice", secondaryName.toString(), nullptr);

    auto& devices = QLMidiDevices::current();
    const auto names = devices.getInputNames();

    const auto primary = primaryName.toString();
    if (primary.isNotEmpty() && names.contains (primary))
    {
        if (auto input = devices.openInput (primary, callback.get()))
            inputs.push_back (std::move (input));
        else
            juce::Logger::writeToLog ("Unable to open MIDI device:" + primary);
    }

    const auto second = secondaryName.toString();
    if (second.isNotEmpty() && names.contains (second))
    {
        if (auto input = devices.openInput (second, secondary.get()))
        {
            inputs.push_back (std::move (input));
            // Set after a successful open, so hasSecondaryDevice() reports an open port and not
            // merely a chosen name.
            openSecondary = second;
        }
        else
        {
            juce::Logger::writeToLog ("Unable to open secondary MIDI device:" + second);
        }
    }

    startInputs();
}
