#pragma once

#include "QLJuce.h"

#include <array>
#include <memory>

/** How the audition player's 25 output legs are fed from the channels of the file being played
    or converted: per leg a set of source channels, a linear volume and a mute flag, plus one flag
    that reverses the order. The audition player owns one; file conversion asks it which source
    channels are in use; it is stored as the "monitormatrix" XML element with the player state. */
class QLMonitorMatrixSettings
{
public:
    static constexpr int numLegs = 25;

    /** The source channels a stored leg can name: as many as a sound is ever read with (the
        chunk walk and the audition refuse more); a stored set's higher channels are not kept. */
    static constexpr int maxSourceChannels = 1024;

    struct Leg
    {
        float volume = 1.0f;
        juce::BigInteger routing;   // bit n set: source channel n feeds the leg
        bool muted = false;
    };

    QLMonitorMatrixSettings();
    QLMonitorMatrixSettings (const QLMonitorMatrixSettings&) = default;
    QLMonitorMatrixSettings& operator= (const QLMonitorMatrixSettings&) = default;

    /** The straight-through matrix: leg n takes channel n at unity, nothing muted, not reversed. */
    void reset();

    /** Empties every leg's routing at unity volume, unmuted; the reverse flag is kept. */
    void clear();
    void clearRoutes()  { clear(); }

    /** Adds the source channel to the leg. A leg above 24 is a programming error (asserted) and,
        like a negative leg or channel, is ignored. */
    void setRoute (int leg, int channel);

    /** Every leg n takes exactly channel n, unmuted, at a volume of exactly 1, not reversed. */
    bool isIdentity() const;

    /** The lowest leg whose lowest source channel is the channel; -1 when there is none. */
    int findLegForChannel (int channel) const;

    /** A leg is audible when it is routed, not muted and its volume is not 0 (NaN counts as not 0).
        Leg numbers outside 0..24 are never audible. */
    bool isLegAudible (int leg) const;

    /** Union of the routing of the audible legs among the first min(legCount, 25). */
    juce::BigInteger getUsedChannels (int legCount) const;

    /** Highest channel in getUsedChannels (legCount), or -1 when none is used. */
    int getHighestUsedChannel (int legCount) const;

    /** The source channels below processingChannels that the audible legs among the first
        processingChannels take: what a conversion routes to its outputs, in ascending order. */
    juce::BigInteger getChannelMask (int processingChannels) const;

    /** The number of channels in getChannelMask (processingChannels). */
    int countOutputChannels (int processingChannels) const;

    std::unique_ptr<juce::XmlElement> toXml() const;

    /** The element on one line, UTF-8, without an XML declaration (as a transfer records it). */
    juce::String toXmlString() const;

    /** The whole document on one line with an XML declaration, encoding "UTF-8". */
    juce::String toXmlText() const;

    /** Replaces the legs named by the document's "element" children, in document order (a missing
        "volume", or one that is no finite float, reads as 0, a missing "leg" as leg 0; legs
        outside 0..24 are skipped; source channels from maxSourceChannels up are not kept), then
        the reverse flag. An empty text or one that does not parse changes nothing. */
    void fromXmlText (const juce::String& text);

    std::array<Leg, numLegs> legs;
    bool reverse = false;
};
