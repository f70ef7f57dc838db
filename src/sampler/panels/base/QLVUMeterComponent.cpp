#include "sampler/panels/base/QLVUMeterComponent.h"

QLVUMeterComponent::QLVUMeterComponent()
{
    setInterceptsMouseClicks (false, false);
}

template <typename T>
void QLVUMeterComponent::change (T& field, T value)
{
    if (field == value)
        return;
    field = value;
    ++repaints;
    repaint();
}

void QLVUMeterComponent::setFalloff (float rate)     { change (falloff, rate); }
void QLVUMeterComponent::setHoldTime (float seconds) { change (holdTime, seconds); }
void QLVUMeterComponent::setMode (int newMode)       { change (mode, newMode); }
void QLVUMeterComponent::setStyle (int newStyle)     { change (style, newStyle); }
void QLVUMeterComponent::setLevel (float newLevel)   { change (level, newLevel); }

void QLVUMeterComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a1a1a));
    const float shown = juce::jlimit (0.0f, 1.0f, level);
    auto bar = getLocalBounds().toFloat();
    if (getHeight() >= getWidth())
        bar = bar.removeFromBottom (bar.getHeight() * shown);
    else
        bar = bar.removeFromLeft (bar.getWidth() * shown);
    g.setColour (shown > 0.95f ? juce::Colour (0xffff3b30) : juce::Colour (0xff8bbb46));
    g.fillRect (bar);
}
