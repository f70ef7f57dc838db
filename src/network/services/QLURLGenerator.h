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

    /** The audition address of a stored path (asURL: as a URL rather than a server path), with
        the streaming log-in the directory daemon gave; empty when none can be made. */
    virtual juce::String makeAuditionURL (const juce::String& storedPath, bool asURL,
                                          const juce::String& userName, const juce::String& password);
    /** The overview channel blocks the server keeps for a stored path; empty when it keeps none
        or cannot be reached. */
    virtual juce::Array<boost::shared_ptr<juce::MemoryBlock>> fetchOverviews (const juce::String& storedPath);

    /** The installed generator, or the one that answers empty. */
    static QLURLGenerator& current();
    /** Installs a generator (not owned; null puts the empty one back). */
    static void install (QLURLGenerator* generator);
};
