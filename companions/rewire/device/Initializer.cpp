/*
 * Wires a streamer to a link host and starts the link, then undoes this in reverse order on
 * destruction.
 */
#include "Initializer.h"

Initializer::Initializer (int sampleRate)
{
    juce::Logger::writeToLog ("Initializer");
    streamer = std::make_unique<Streamer>();
    juce::Logger::writeToLog ("Inital Sample rate:" + juce::String (sampleRate));
    streamer->sampleRate = sampleRate;
    host = std::make_unique<QLSHMStandaloneHost> (*streamer);
    restartConnection = host->restartSignal.connect ([h = host.get()] { h->startRestartTimer (10); });
    host->startHostSHM();
}

Initializer::~Initializer()
{
    juce::Logger::writeToLog ("~Initializer");
    // The slot captured a raw host pointer, so it must go before the host does.
    restartConnection.disconnect();
    host.reset();
    streamer.reset();
}
