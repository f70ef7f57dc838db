#pragma once

#include "rewire/QLSHMStandaloneHost.h"
#include "rewire/Streamer.h"

/** The open device: its streamer and the link host that fills it. Created by a successful open
    and released by close; the streamer outlives the host, which points at it. */
class Initializer : public juce::ReferenceCountedObject
{
public:
    explicit Initializer (int sampleRate);
    ~Initializer() override;

    Streamer& getStreamer() noexcept                { return *streamer; }
    QLSHMStandaloneHost& getHost() noexcept         { return *host; }

private:
    std::unique_ptr<Streamer> streamer;
    std::unique_ptr<QLSHMStandaloneHost> host;
    boost::signals2::scoped_connection restartConnection;

    JUCE_DECLARE_NON_COPYABLE (Initializer)
};
