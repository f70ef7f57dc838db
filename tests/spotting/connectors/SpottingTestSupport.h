#pragma once

#include "QLTestSupport.h"

#include "platform/hostwindows/QLHostWindows.h"
#include "platform/sockets/QLLocalSockets.h"
#include "protocol/codec/QLProtoCodec.h"
#include "protocol/reaper/QLReaperMessages.h"
#include "spotting/connectors/QLDAWConnections.h"

#include <sys/socket.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

namespace spottest
{
/** Gives the test process a socket folder of its own (TMPDIR inside a temporary folder), the host
    window test backend and a fresh run's version checks; undoes all of it afterwards. */
class SpottingEnvironment
{
public:
    SpottingEnvironment()
    {
        if (const char* old = std::getenv ("TMPDIR"))
            previous = old;
        ::setenv ("TMPDIR", folder.get().getFullPathName().toRawUTF8(), 1);
        QLHostWindows::useTestBackend (true);
        QLHostWindows::removeDeclaredWindows();
        QLHostWindows::clearRecordedActivations();
        QLReaperInterconnection::resetVersionCheck();
        QLNuendoSKI::resetVersionCheck();
    }

    ~SpottingEnvironment()
    {
        QLHostWindows::removeDeclaredWindows();
        QLHostWindows::clearRecordedActivations();
        QLHostWindows::useTestBackend (false);
        QLReaperInterconnection::resetVersionCheck();
        QLNuendoSKI::resetVersionCheck();
        if (previous.has_value())
            ::setenv ("TMPDIR", previous->c_str(), 1);
        else
            ::unsetenv ("TMPDIR");
    }

    qltest::TempFolder folder;

private:
    std::optional<std::string> previous;
};

/**
    A DAW extension on a test thread: serves one pipe ("ql_reaper" or "qlnuendo_spot") with the
    extension framing and answers each request with what the answer function gives (nothing: the
    extension stays silent). Every request is kept.
*/
class FakeExtension
{
public:
    using Answer = std::function<std::optional<std::string> (const QLReaper::ClientMessage& request, int index)>;

    FakeExtension (const std::string& pipe, Answer answerFunction) : answer (std::move (answerFunction))
    {
        listening = qlsock::listenOn (pipe);
        name = pipe;
        thread = std::thread ([this] { serve(); });
    }

    ~FakeExtension()
    {
        stopping = true;
        if (client >= 0)
            ::shutdown (client, SHUT_RDWR);
        thread.join();
        qlsock::closeSocket (client);
        qlsock::closeSocket (listening);
        qlsock::removeSocketFile (name);
    }

    bool isListening() const  { return listening >= 0; }

    std::vector<QLReaper::ClientMessage> requests() const
    {
        const std::lock_guard<std::mutex> held (lock);
        return seen;
    }

    int requestCount() const  { return (int) requests().size(); }

    /** Ends the current client's connection (the extension quits). */
    void dropClient()
    {
        if (client >= 0)
            ::shutdown (client, SHUT_RDWR);
    }

    static std::optional<std::string> encode (const QLReaper::ServerMessage& reply)
    {
        std::string bytes;
        reply.SerializeToString (&bytes);
        return bytes;
    }

    static QLReaper::ServerMessage typed (QLReaper::ServerMessage::Type type)
    {
        QLReaper::ServerMessage reply;
        reply.set_type (type);
        return reply;
    }

    /** Answers the version request with the text and every other request with type 1. */
    static Answer versionThenResponses (const std::string& version)
    {
        return [version] (const QLReaper::ClientMessage& request, int) -> std::optional<std::string>
        {
            if (request.type() == QLReaper::ClientMessage::VERSION)
                return encode (QLReaperMessages::versionReply (version));
            return encode (typed (QLReaper::ServerMessage::RESPONSE));
        };
    }

private:
    void serve()
    {
        while (! stopping)
        {
            const int peer = qlsock::acceptPeer (listening, 100);
            if (peer < 0)
                continue;
            client = peer;
            std::vector<std::uint8_t> payload;
            int index = 0;
            while (! stopping)
            {
                const auto read = qlsock::readExtensionFrame (peer, payload, 100, 1000);
                if (read == qlsock::ReadResult::timedOut)
                    continue;
                if (read == qlsock::ReadResult::closed)
                    break;

                QLReaper::ClientMessage request;
                QLProtoCodec::parse (request, payload.data(), payload.size());
                {
                    const std::lock_guard<std::mutex> held (lock);
                    seen.push_back (request);
                }
                if (auto reply = answer (request, index++))
                    qlsock::writeExtensionFrame (peer, reply->data(), reply->size());
            }
            client = -1;
            qlsock::closeSocket (peer);
        }
    }

    Answer answer;
    std::string name;
    int listening = -1;
    std::atomic<int> client { -1 };
    std::atomic<bool> stopping { false };
    mutable std::mutex lock;
    std::vector<QLReaper::ClientMessage> seen;
    std::thread thread;
};

/**
    Pro Tools as the connectors see it, on a test thread and the window layer's test backend: the
    request window "ptOpenWindowClass" / "ptOpenWindow" (a relay socket) that keeps each copy-data
    message and answers it as told, and, when given a session name, the main window
    "DigiAppWndClass" with its edit window child "DigiMDIWndClass" titled "Edit: " + name.
*/
class FakeProTools
{
public:
    struct Request
    {
        std::uint32_t tag = 0, wParam = 0, size = 0;
        std::string bytes;
    };

    explicit FakeProTools (std::int32_t answerValue = 1, const juce::String& sessionName = {}) : answer (answerValue)
    {
        if (sessionName.isNotEmpty())
        {
            mainWindow = QLHostWindows::declareWindow ("DigiAppWndClass", "Pro Tools");
            QLHostWindows::declareChildWindow (mainWindow, "DigiMDIWndClass", "Edit: " + sessionName);
        }

        name = QLHostWindows::relaySocketName ("ptOpenWindowClass", "ptOpenWindow").toStdString();
        listening = qlsock::listenOn (name);
        thread = std::thread ([this] { serve(); });
    }

    ~FakeProTools()
    {
        stopping = true;
        thread.join();
        qlsock::closeSocket (listening);
        qlsock::removeSocketFile (name);
    }

    void setAnswer (std::int32_t value)  { answer = value; }
    std::vector<Request> requests() const  { const std::lock_guard<std::mutex> held (lock); return seen; }

    std::uintptr_t mainWindow = 0;

private:
    void serve()
    {
        while (! stopping)
        {
            const int peer = qlsock::acceptPeer (listening, 100);
            if (peer < 0)
                continue;
            std::uint8_t header[12];
            if (qlsock::readExactly (peer, header, sizeof (header), 2000) == qlsock::ReadResult::ok)
            {
                Request request;
                request.tag = qlsock::getU32 (header);
                request.wParam = qlsock::getU32 (header + 4);
                request.size = qlsock::getU32 (header + 8);
                request.bytes.assign (request.size, '\0');
                qlsock::readExactly (peer, request.bytes.data(), request.bytes.size(), 2000);
                {
                    const std::lock_guard<std::mutex> held (lock);
                    seen.push_back (request);
                }
                std::vector<std::uint8_t> reply;
                qlsock::putU32 (reply, (std::uint32_t) answer.load());
                qlsock::writeAll (peer, reply.data(), reply.size());
            }
            qlsock::closeSocket (peer);
        }
    }

    std::atomic<std::int32_t> answer;
    std::string name;
    int listening = -1;
    std::atomic<bool> stopping { false };
    mutable std::mutex lock;
    std::vector<Request> seen;
    std::thread thread;
};
}
