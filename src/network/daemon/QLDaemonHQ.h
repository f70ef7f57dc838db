#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <atomic>
#include <memory>
#include <string>

class QLCFArray;
class QLCFDictionary;
struct XML_ParserStruct;

/**
    The client of the directory daemon of a multi-user installation: a TCP service that checks
    the protocol version, authenticates the user and hands out the user's details, groups and
    the log-in of the shared MySQL server. Messages in both directions are XML elements
    `message`, ended on the wire by the literal "</message>".

    After `connect` the "daemon thread" reads the socket, cuts the stream at each "</message>"
    and parses every message afresh with expat. What the daemon says arrives through the
    signals below, always on the message thread and in the order the daemon said it; alerts
    (a wrong version, a daemon message, a broken connection) go through the alert presenter.
    A closed or broken connection ends the thread with "Connection error:"; the controller then
    makes a new client for the next attempt.

    Writes come from the message thread (requests) and from the daemon thread (the pong to each
    ping); one lock keeps them whole on the wire. The password is sent only inside the
    authenticate message and never logged.

    Owned by the application controller, one per log-in attempt; made and deleted on the message
    thread. Posted signals and alerts of a deleted client are dropped.
*/
class QLDaemonHQ : public juce::Thread
{
public:
    QLDaemonHQ();
    ~QLDaemonHQ() override;

    /** Connects to the daemon (3 s time-out) and starts the receive loop; whether the
        connection was made. */
    virtual bool connect (const juce::String& host, int port);
    bool isConnected() const;

    /** "<message><queryversion></queryversion></message>". */
    juce::Result sendQueryVersion();
    /** Remembers both and sends the authenticate message; a blank name or password is refused
        before anything is sent (authenticationFailed "Blank User Name or Password"). */
    void sendAuthenticate (const juce::String& userName, const juce::String& password);
    /** Writes the text's UTF-8 bytes in one write under the write lock; "unable to send
        message" when that fails. */
    juce::Result sendXml (const juce::String& text);

    /** The authenticate message as written on the wire (one line, values escaped). */
    static juce::String makeAuthenticateMessage (const juce::String& userName, const juce::String& password);

    /** The daemon's protocol version that this client speaks. */
    static constexpr const char* protocolVersion = "Nov24,2006";

    /** The most a message may hold before its "</message>": the daemon's largest (a user's
        details or groups) are a few kilobytes. */
    static constexpr size_t maxMessageBytes = 4u * 1024u * 1024u;

    /** One read's bytes, as the receive loop hands them on: every whole message among the
        bytes received so far is parsed, the rest waits for its "</message>". False, with the
        waiting bytes dropped, when they pass maxMessageBytes without an end: the stream can no
        longer be cut into messages and the connection is given up. Called on the daemon
        thread; a client whose thread was never started may be fed from one other thread (the
        benchmark does). */
    bool receive (const char* bytes, size_t size);

    boost::signals2::signal<void()> versionAccepted;
    boost::signals2::signal<void()> librarianGranted;
    /** Authentication result 0: the credentials sent, the streamed-audition log-in. */
    boost::signals2::signal<void (const juce::String& userName, const juce::String& password)> authenticated;
    /** Any authentication failure, or a blank log-in: title and text. */
    boost::signals2::signal<void (const juce::String& title, const juce::String& text)> authenticationFailed;
    boost::signals2::signal<void (const juce::String& host, const juce::String& user, const juce::String& password)> mysqlCredentialsReceived;
    boost::signals2::signal<void (boost::shared_ptr<QLCFDictionary>)> userDetailsReceived;
    boost::signals2::signal<void (boost::shared_ptr<QLCFArray>)> userGroupsReceived;
    boost::signals2::signal<void (boost::shared_ptr<QLCFArray>)> groupInfoReceived;

private:
    friend struct QLDaemonHQParserBridge;

    void run() override;

    void installHandlers();
    void parseMessage (const char* bytes, size_t size);
    void startElement (const juce::String& name, const char** attributes);
    void endElement (const juce::String& name);
    void characterData (const char* text, int length);
    void handleAuthResult (const juce::String& attribute);
    void handleData (const juce::String& element, const std::string& text);

    /** Runs the call on the message thread unless the client has gone by then. */
    void post (std::function<void (QLDaemonHQ&)> call);
    void postAlert (const juce::String& title, const juce::String& text);

    std::unique_ptr<juce::StreamingSocket> socket;
    juce::CriticalSection writeLock;
    juce::String userName, password;

    // Daemon thread only: the received bytes not yet cut into messages, where the search for
    // the next "</message>" resumes, the parser and the element whose data is being gathered.
    std::string pending;
    size_t searchFrom = 0;
    XML_ParserStruct* parser = nullptr;
    juce::String currentElement;
    std::string currentData;

    struct Owner { std::atomic<QLDaemonHQ*> client; };
    std::shared_ptr<Owner> owner;

    JUCE_DECLARE_NON_COPYABLE (QLDaemonHQ)
};
