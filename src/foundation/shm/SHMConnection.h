#pragma once

#include "foundation/shm/SHMByteQueue.h"
#include "platform/shm/SharedFileMapping.h"

#include <cstdint>
#include <functional>
#include <string>

/**
    The ring layer of the shared-memory channel: a file shared by two endpoints that holds two
    byte rings, one per direction, plus the positions and alive flags. Layout (32-bit
    little-endian words): 0 ring size N; 4 read / 8 write position of ring 0; 12 read / 16 write
    position of ring 1; 20, 21 alive flags of endpoints 0 and 1; 22 ring 0 (endpoint 1 to 0);
    22 + N ring 1 (endpoint 0 to 1). The file is 22 + 2N bytes.

    run() moves bytes between the rings and the outgoing and incoming queues. The companion
    programs carry the same code, so the layout, names and framing must not change.
*/
class SHMConnection
{
public:
    static constexpr int headerSize = 22;
    static constexpr uint32_t minimumRingSize = 64;

    /** Opens the channel "name" as endpoint 0 (isSecondEndpoint false) or 1. A ring size is a
        power of two of at least 64 and at least the requested size; an endpoint that joins an
        existing file uses the creator's. A time-out of 0 or less turns the liveness check off. */
    SHMConnection (bool isSecondEndpoint, const std::string& name, int requestedRingSize, int timeoutSeconds);
    ~SHMConnection();

    /** One pass: liveness check and byte transfer. -1 when the channel is unusable or the peer is
        gone, 1 when any byte moved, 0 otherwise. */
    int run();

    /** Waits at most the given time on this endpoint's event; sleeps when there is none. */
    void waitForSignal (int milliseconds);

    SHMByteQueue outgoing, incoming;

    const std::string& filePath() const noexcept  { return path; }
    int endpoint() const noexcept  { return endpointIndex; }

    /** The ring size a given request becomes. */
    static uint32_t ringSizeFor (int requestedRingSize) noexcept;

    /** The clock of the liveness check, in whole seconds; replaceable so that time-outs can be
        driven without waiting. */
    std::function<int64_t()> secondsNow;

    static int64_t monotonicSeconds();

private:
    uint8_t* at (size_t offset) const noexcept  { return mapping.data() + offset; }

    int endpointIndex;
    int timeoutSeconds;
    int64_t lastSeen;
    int misses = 0;
    std::string path, lockPath;
    qlshm::SharedFileMapping mapping;
    qlshm::NamedEvent events[2];

    SHMConnection (const SHMConnection&) = delete;
    SHMConnection& operator= (const SHMConnection&) = delete;
};
