#pragma once

/** The message types of the ReWire link on the shared-memory channel. The device side numbers
    them the same way; the values are part of the link and must not change. */
enum class QLReWireCommand : int
{
    clientDisconnect = 0,
    audioRequest = 1,
    requestSampleRate = 3,
    flush = 5,
    play = 11,
    stop = 12,
    handshake = 14
};
