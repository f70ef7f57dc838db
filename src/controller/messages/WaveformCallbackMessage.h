#pragma once

#include "controller/QLAppController.h"

/**
    Posted by the controller when the overview of the sound it has just loaded must be read:
    on the message thread the reader drops what it was doing and loads the overview of the file
    (a local path or an http/ftp location), looked up in its caches by the sound's path text.
    The message shares the reader, so a reader the controller has replaced meanwhile still
    finishes this load; with no reader it does nothing.
*/
class QLAppController::WaveformCallbackMessage : public juce::CallbackMessage
{
public:
    WaveformCallbackMessage (boost::shared_ptr<QLWaveformReader> reader, const juce::String& location,
                             const juce::String& path);
    ~WaveformCallbackMessage() override;

    void messageCallback() override;

private:
    boost::shared_ptr<QLWaveformReader> reader;
    juce::String location, path;

    JUCE_DECLARE_NON_COPYABLE (WaveformCallbackMessage)
};
