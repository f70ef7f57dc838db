#pragma once

#include "QLJuce.h"

#include <memory>

/**
    A spotter: the connector to one DAW (digital audio workstation) that places transferred
    files on its timeline and brings its window to the front. Made by name with createSpotter
    and deleted by the caller; a name that no connector answers to gives a spotter that does
    nothing, so callers never test for one.

    So far the connectors themselves are not built: a known DAW's spotter only brings its window
    forward (recorded, as there is no window to raise on this platform), and the list of running
    DAWs is what the program (or a test) sets. The DAW connectors replace both.
*/
class QLDAWSpot
{
public:
    /** The choice that stands for no DAW; always the first of the running names. */
    static const juce::String noDAW;

    virtual ~QLDAWSpot();

    /** A new spotter for `dawName` (never null); the caller deletes it. */
    static std::unique_ptr<QLDAWSpot> createSpotter (const juce::String& dawName);

    /** Brings the DAW's window to the front; nothing for an unknown name. */
    virtual void activate();

    const juce::String& getName() const noexcept  { return name; }
    bool isDummy() const noexcept  { return dummy; }

    /** The names of the DAWs that connectors exist for. */
    static juce::StringArray getKnownDAWNames();

    /** The DAWs found running, after noDAW; the program sets it from its window finder, tests
        set what they need. */
    static void setRunningDAWs (const juce::StringArray& names);
    static juce::StringArray getRunningDAWs();

    /** Every DAW activated so far (by name), oldest first; tests read and clear it. */
    static juce::StringArray getActivations();
    static void clearActivations();

protected:
    QLDAWSpot (const juce::String& dawName, bool isDummySpotter);

private:
    juce::String name;
    bool dummy;

    JUCE_DECLARE_NON_COPYABLE (QLDAWSpot)
};

/** When `choice` names no running DAW, sets it to the first running one (noDAW). */
void selectRunningDAW (juce::Value choice);
