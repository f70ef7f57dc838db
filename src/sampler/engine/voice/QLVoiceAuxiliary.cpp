#include "sampler/engine/voice/QLVoiceAuxiliary.h"

QLVoiceAuxiliary::QLVoiceAuxiliary (double r, double first, double second)
    : ratio (r), firstSeconds (first), secondSeconds (second),
      buffer (std::make_shared<juce::AudioBuffer<float>> (2, 2048)), random (juce::Time::currentTimeMillis())
{
    buffer->clear();
    // From calloc: a block this large comes zeroed from the system, so the arrays cost no memory
    // until they are written. Filled with zeros by hand they cost 256 KB a voice, written on the
    // spot, and every state the engine restores makes 48 voices for each of its slots.
    for (auto& w : work)
        w.reset (static_cast<float*> (std::calloc (workSize, sizeof (float))));
}

void QLVoiceAuxiliary::reset (double outputRate, double sourceRate, double position)
{
    ratio = sourceRate > 0.0 ? outputRate / sourceRate : 1.0;
    firstLength = firstSeconds * sourceRate;
    secondLength = secondSeconds * sourceRate;
    index = firstLength > 0.0 ? position / firstLength : 0.0;
    for (auto& c : counters)
        c = 0;
}
