#pragma once

#include "QLJuce.h"

/**
    A liveness and echo check for the process at the other end of a pipe: every read is
    answered at once with a JSON object {"time": <ms since 1970 UTC>, "payload": <the bytes as
    UTF-8>}. A read longer than the buffer is answered piece by piece; two messages that arrive
    together are answered as one.

    The pipe is a connected stream socket of the local socket layer, handed over already open;
    the responder owns it and closes it when it goes (which ends a pending read). Nothing in the
    program makes one yet.
*/
class QLTsugi : public juce::Thread
{
public:
    static constexpr int bufferSize = 32768;

    explicit QLTsugi (int connectedSocket, int readTimeoutMilliseconds = 5000, int writeTimeoutMilliseconds = 4000);
    ~QLTsugi() override;

    /** The reply to a payload at a moment (ms since 1970 UTC), as written to the pipe. */
    static juce::String makeReply (const juce::String& payload, juce::int64 timeMilliseconds);

private:
    void run() override;
    bool writeWithin (const char* data, size_t size);

    int socket;
    const int readTimeout, writeTimeout;

    JUCE_DECLARE_NON_COPYABLE (QLTsugi)
};
