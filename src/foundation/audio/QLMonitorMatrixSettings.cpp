#include "foundation/audio/QLMonitorMatrixSettings.h"

QLMonitorMatrixSettings::QLMonitorMatrixSettings()
{
    reset();
}

void QLMonitorMatrixSettings::reset()
{
    for (int n = 0; n < numLegs; ++n)
    {
        auto& leg = legs[(size_t) n];
        leg.routing.clear();
        leg.routing.setBit (n);
        leg.volume = 1.0f;
        leg.muted = false;
    }
    reverse = false;
}

void QLMonitorMatrixSettings::clear()
{
    for (auto& leg : legs)
    {
        leg.routing.clear();
        leg.volume = 1.0f;
        leg.muted = false;
    }
}

bool QLMonitorMatrixSettings::isLegAudible (int leg) const
{
    if (leg < 0 || leg >= numLegs)
        return false;

    const auto& l = legs[(size_t) leg];
    return ! l.routing.isZero() && ! l.muted && l.volume != 0.0f;
}

juce::BigInteger QLMonitorMatrixSettings::getUsedChannels (int legCount) const
{
    juce::BigInteger used;
    for (int n = 0; n < juce::jmin (legCount, numLegs); ++n)
        if (isLegAudible (n))
            used |= legs[(size_t) n].routing;
    return used;
}

int QLMonitorMatrixSettings::getHighestUsedChannel (int legCount) const
{
    return getUsedChannels (legCount).getHighestBit();
}

std::unique_ptr<juce::XmlElement> QLMonitorMatrixSettings::toXml() const
{
    auto xml = std::make_unique<juce::XmlElement> ("monitormatrix");
    xml->setAttribute ("reverse", reverse ? 1 : 0);

    for (int n = 0; n < numLegs; ++n)
    {
        const auto& leg = legs[(size_t) n];
        auto* element = xml->createNewChildElement ("element");
        element->setAttribute ("leg", n);
        element->setAttribute ("muted", leg.muted ? 1 : 0);
        element->setAttribute ("volume", (double) leg.volume);
        const auto hex = leg.routing.toString (16);
        element->addTextElement (hex.isEmpty() ? juce::String ("0") : hex.toLowerCase());
    }

    return xml;
}
