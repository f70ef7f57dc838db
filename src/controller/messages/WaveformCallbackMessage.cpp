/*
 * Starts an overview read on the message thread with a reader shared with the controller.
 */
#include "controller/messages/WaveformCallbackMessage.h"

#include "waveform/reader/QLWaveformReader.h"

QLAppController::WaveformCallbackMessage::WaveformCallbackMessage (boost::shared_ptr<QLWaveformReader> readerToUse,
                                                                   const juce::String& locationToRead,
                                                                   const juce::String& pathText)
    : reader (std::move (readerToUse)), location (locationToRead), path (pathText)
{
}

QLAppController::WaveformCallbackMessage::~WaveformCallbackMessage() = default;

void QLAppController::WaveformCallbackMessage::messageCallback()
{
    // The message holds its own reference, so null means no reader was given at construction.
    if (reader == nullptr)
        return;

    // Must come before the read, or it would cancel the load just requested.
    reader->cancel();
    reader->readWaveformFile (location, path);
}
