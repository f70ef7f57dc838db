#include "foundation/audio/QLMonitorMatrixSettings.h"

#include "foundation/formats/QLJuceXml.h"

#include <cmath>
#include <limits>
#include <vector>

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

juce::BigInteger QLMonitorMatrixSettings::getChannelMask (int processingChannels) const
{
    if (processingChannels <= 0)
        return {};

    auto mask = getUsedChannels (processingChannels);
    mask.setRange (processingChannels, juce::jmax (0, mask.getHighestBit() + 1 - processingChannels), false);
    return mask;
}

int QLMonitorMatrixSettings::countOutputChannels (int processingChannels) const
{
    return getChannelMask (processingChannels).countNumberOfSetBits();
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

void QLMonitorMatrixSettings::setRoute (int leg, int channel)
{
    jassert (leg < numLegs);
    if (leg < 0 || leg >= numLegs || channel < 0)
        return;
    legs[(size_t) leg].routing.setBit (channel);
}

bool QLMonitorMatrixSettings::isIdentity() const
{
    if (reverse)
        return false;

    for (int n = 0; n < numLegs; ++n)
    {
        const auto& leg = legs[(size_t) n];
        if (leg.muted || leg.volume != 1.0f || leg.routing.countNumberOfSetBits() != 1 || ! leg.routing[n])
            return false;
    }
    return true;
}

int QLMonitorMatrixSettings::findLegForChannel (int channel) const
{
    for (int n = 0; n < numLegs; ++n)
    {
        const auto& routing = legs[(size_t) n].routing;
        if (! routing.isZero() && routing.findNextSetBit (0) == channel)
            return n;
    }
    return -1;
}

juce::String QLMonitorMatrixSettings::toXmlText() const
{
    return toXml()->toString (juce::XmlElement::TextFormat().singleLine());
}

juce::String QLMonitorMatrixSettings::toXmlString() const
{
    return toXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

namespace
{
/** The leg's source set from its hexadecimal text, read as the framework's parser reads it (any
    character that is no hexadecimal digit is passed over) but in one pass, keeping the channels
    below maxSourceChannels: the framework shifts the whole number once for every digit, which
    takes quadratic time on a stored text of any length. */
juce::BigInteger sourcesFromHex (const juce::String& text)
{
    std::vector<int> digits;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const int digit = juce::CharacterFunctions::getHexDigitValue (*p);
        if (digit >= 0)
            digits.push_back (digit);
    }

    juce::BigInteger sources;
    const auto count = digits.size();
    for (size_t i = 0; i < count; ++i)
    {
        // The last digit holds channels 0 to 3; a digit further left than the bound names none.
        const auto lowest = 4 * (count - 1 - i);
        if (lowest >= (size_t) QLMonitorMatrixSettings::maxSourceChannels)
            continue;
        for (int bit = 0; bit < 4; ++bit)
            if ((digits[i] & (1 << bit)) != 0)
                sources.setBit ((int) lowest + bit);
    }
    return sources;
}

/** A stored volume as the leg's float: a missing one, and one that is no number or beyond a
    float's range, reads as 0 (silent). Converting such a value to float is undefined, and a NaN
    or infinite gain could neither be applied to the sound nor written back as a number. */
float volumeFromAttribute (const juce::XmlElement& element)
{
    const auto volume = element.getDoubleAttribute ("volume", 0.0);
    if (! std::isfinite (volume) || std::abs (volume) > (double) std::numeric_limits<float>::max())
        return 0.0f;
    return (float) volume;
}
}

void QLMonitorMatrixSettings::fromXmlText (const juce::String& text)
{
    if (text.isEmpty())
        return;

    auto xml = parseJuceXml (text);
    if (xml == nullptr)
        return;

    for (auto* element : xml->getChildWithTagNameIterator ("element"))
    {
        const int n = element->getIntAttribute ("leg", 0);
        if (n < 0 || n >= numLegs)
            continue;

        auto& leg = legs[(size_t) n];
        leg.volume = volumeFromAttribute (*element);
        leg.muted = element->getIntAttribute ("muted", 0) == 1;
        leg.routing = sourcesFromHex (element->getAllSubText());
    }

    reverse = xml->getBoolAttribute ("reverse", false);
}
