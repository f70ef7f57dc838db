#pragma once

#include "QLJuce.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace qlfuzz
{
/** A stand-in HTTP server on the loopback for the targets of what servers answer: answers every
    connection with the current reply (the input's bytes: status line, headers and body as sent):
    reads the request's head (or what comes in a tenth of a second), sends the reply and closes.
    Made once per process; its thread runs to the end. */
struct ReplyServer
{
    ReplyServer()
    {
        listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof (address);
        if (listener < 0 || ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
            || ::listen (listener, 16) != 0 || ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) != 0)
            std::abort();
        port = ntohs (address.sin_port);
        thread = std::thread ([this] { serve(); });
        thread.detach();   // lives as long as the process
    }

    void setReply (std::string bytes)
    {
        const std::lock_guard<std::mutex> l (lock);
        reply = std::move (bytes);
    }

    void serve()
    {
        for (;;)
        {
            const int peer = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0)
                continue;
            std::string request;
            char buffer[4096];
            const auto end = juce::Time::getMillisecondCounterHiRes() + 100.0;
            while (request.find ("\r\n\r\n") == std::string::npos && request.size() < 65536
                   && juce::Time::getMillisecondCounterHiRes() < end)
            {
                pollfd wait { peer, POLLIN, 0 };
                if (::poll (&wait, 1, 10) <= 0)
                    continue;
                const auto n = ::recv (peer, buffer, sizeof (buffer), 0);
                if (n <= 0)
                    break;
                request.append (buffer, (size_t) n);
            }
            std::string answer;
            {
                const std::lock_guard<std::mutex> l (lock);
                answer = reply;
            }
            ::send (peer, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::shutdown (peer, SHUT_RDWR);
            ::close (peer);
        }
    }

    int listener = -1;
    int port = 0;
    std::mutex lock;
    std::string reply;
    std::thread thread;
};
}
