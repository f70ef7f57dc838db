#include "sampler/engine/voice/QLVoiceAuxiliary.h"

QLVoiceAuxiliary::QLVoiceAuxiliary (double r, double first, double second)
    : ratio (r), firstSeconds (first), secondSeconds (second),
      buffer (std::make_shared<juce::AudioBuffer<float>> (2, 2048)), random (juce::Time::currentTimeMillis())
{
    buffer->clear();
    for (auto& w : work)
        w.assign (32768, 0.0f);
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
