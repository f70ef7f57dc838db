#pragma once

#include "QLJuce.h"

/**
    The region exporter's shared state as the rest of the program sees it: the list of files its
    last export wrote (the outputs of its finished slice conversions, in conversion order) and
    the main lock that its timer, its export, its cancel and the list's accessors take, so that
    nobody sees a half-written or half-cleared list. The exporter itself (slices of the player's
    regions converted on a pool and dragged into the DAW) builds on this class.
*/
class QLRegionExporter
{
public:
    QLRegionExporter() = default;
    virtual ~QLRegionExporter() = default;

    /** A copy of the written files, taken under the main lock. */
    juce::StringArray getWrittenFiles() const;

    /** Empties the list and releases its storage, under the main lock. An export calls it first,
        a cancel last (after deleting the files). */
    void clearWrittenFiles();

    /** The main lock. */
    juce::CriticalSection& getLock() const noexcept  { return lock; }

protected:
    /** Adds a finished slice's output, under the main lock. */
    void addWrittenFile (const juce::String& path);

private:
    mutable juce::CriticalSection lock;
    juce::StringArray exportedFiles;

    JUCE_DECLARE_NON_COPYABLE (QLRegionExporter)
};
