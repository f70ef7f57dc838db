#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

/**
    Makes the addresses under which the audition server streams a stored file and serves its
    overview, from the server settings (HTTP mode or S3). The network subsystem installs the
    generator that knows those servers; until then the one in place answers that no address can
    be made, so audition and overviews stay with the local files. Callers ask `current()` on any
    thread; install only while nothing asks.
*/
class QLURLGenerator
{
public:
    virtual ~QLURLGenerator() = default;

    /** The address of a stored path for an audition, a transfer (forTransfer) or its overview
        file (forWaveform), with the streaming log-in the directory daemon gave; verify asks the
        server (HEAD) first. Empty when none can be made or the server does not have it. */
    virtual juce::String makeAuditionURL (const juce::String& storedPath, bool forTransfer,
                                          const juce::String& userName, const juce::String& password,
                                          bool forWaveform = false, bool verify = false);
    /** The overview channel blocks the server keeps for a stored path; empty when it keeps none
        or cannot be reached. */
    virtual juce::Array<boost::shared_ptr<juce::MemoryBlock>> fetchOverviews (const juce::String& storedPath,
                                                                              const juce::String& userName = {},
                                                                              const juce::String& password = {});

    /** The installed generator, or the one that answers empty. */
    static QLURLGenerator& current();
    /** Installs a generator (not owned; null puts the empty one back). */
    static void install (QLURLGenerator* generator);
};
