/*
 * Answers the two Pro Tools queries through replaceable hooks, falling back to an empty file and
 * to the base reader, whose load fails.
 */
#include "spotting/services/QLProToolsSession.h"

std::function<juce::File()> QLProToolsSession::recentSessionFinder;
std::function<std::unique_ptr<QLProToolsSession::Reader>()> QLProToolsSession::readerFactory;

juce::File QLProToolsSession::getProToolsRecentSession()
{
    return recentSessionFinder ? recentSessionFinder() : juce::File();
}

std::unique_ptr<QLProToolsSession::Reader> QLProToolsSession::makeReader()
{
    // A factory may return null; the default reader then takes over, so callers always get an
    // object.
    if (readerFactory)
        if (auto reader = readerFactory())
            return reader;

    return std::make_unique<Reader>();
}
