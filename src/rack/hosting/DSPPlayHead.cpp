#include "rack/hosting/DSPPlayHead.h"

DSPPlayHead::Ptr DSPPlayHead::getShared()
{
    // Never deleted: plug-ins may ask for the position while the last source goes.
    static DSPPlayHead* const shared = []
    {
        auto* head = new DSPPlayHead();
        head->incReferenceCount();
        return head;
    }();
    return shared;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> DSPPlayHead::getPosition() const
{
    PositionInfo info;
    info.setBpm (tempo);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    info.setTimeInSamples (0);
    info.setTimeInSeconds (0.0);
    info.setPpqPosition (0.0);
    info.setIsPlaying (false);

    const double rate = sampleRate;
    if (rate > 0.0)
    {
        const auto samples = position.load();
        const double seconds = (double) samples / rate;
        info.setTimeInSamples (samples);
        info.setTimeInSeconds (seconds);
        info.setIsPlaying (true);
        // Quarter notes at the reported tempo, so that tempo-synced plug-ins stay on the beat.
        info.setPpqPosition (seconds * tempo / 60.0);
    }
    return info;
}
