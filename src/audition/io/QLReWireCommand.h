#pragma once

/** The message types of the ReWire link on the shared-memory channel, one table for both ends:
    the main program's output (src/audition/io) and the device library (companions/rewire). The
    values are part of the link and must not change. The main program never sends 4, 6 to 10 or
    13; the device answers them all the same. */
enum class QLReWireCommand : int
{
    clientDisconnect = 0,
    audioRequest = 1,
    requestSampleRate = 3,
    queryStreamerValue = 4,
    flush = 5,
    clearLoop = 6,
    loopMode1 = 7,
    loopMode2 = 8,
    transportState4 = 9,
    stopAndResetTransport = 10,
    play = 11,
    stop = 12,
    queryVersion = 13,
    handshake = 14
};
