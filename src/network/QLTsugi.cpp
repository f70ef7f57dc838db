#include "network/QLTsugi.h"

#include "platform/sockets/QLLocalSockets.h"
#include "platform/text/QLUTF8Text.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

QLTsugi::QLTsugi (int connectedSocket, int readTimeoutMilliseconds, int writeTimeoutMilliseconds)
    : juce::Thread ("tsugi"),
      socket (connectedSocket),
      readTimeout (readTimeoutMilliseconds),
      writeTimeout (writeTimeoutMilliseconds)
{
}

QLTsugi::~QLTsugi()
{
    signalThreadShouldExit();

    // Shutting the socket down wakes a read that is waiting; the descriptor itself is closed
    // only once the thread no longer uses it.
    if (socket >= 0)
        ::shutdown (socket, SHUT_RDWR);

    stopThread (writeTimeout);

    if (socket >= 0)
        qlsock::closeSocket (socket);
}

juce::String QLTsugi::makeReply (const juce::String& payload, juce::int64 timeMilliseconds)
{
    auto* reply = new juce::DynamicObject();
    reply->setProperty ("time", timeMilliseconds);
    reply->setProperty ("payload", payload);
    return juce::JSON::toString (juce::var (reply), false);
}

bool QLTsugi::writeWithin (const char* data, size_t size)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) writeTimeout;

    while (size > 0)
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline)
            return false;

        pollfd fd { socket, POLLOUT, 0 };
        const auto ready = ::poll (&fd, 1, (int) (deadline - now));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return false;

        const auto written = ::send (socket, data, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;

        data += written;
        size -= (size_t) written;
    }

    return true;
}

void QLTsugi::run()
{
    juce::HeapBlock<char> buffer (bufferSize, true);

    while (! threadShouldExit())
    {
        if (! qlsock::waitReadable (socket, readTimeout))
            continue;   // nothing within the time-out: wait again

        const auto received = ::recv (socket, buffer.get(), bufferSize, 0);

        if (received < 0 && errno == EINTR)
            continue;

        if (received <= 0)
        {
            // The other end has gone (or the owner shut the pipe down): nothing more will come.
            break;
        }

        const auto payload = QLUTF8Text::toString (buffer.get(), (int) received);
        juce::Logger::writeToLog (payload);

        const auto reply = makeReply (payload, juce::Time::currentTimeMillis()).toStdString();
        if (! writeWithin (reply.data(), reply.size()))
            jassertfalse;   // the other end does not take the reply
    }
}
