#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <memory>

class QLCFArray;
class QLCFDictionary;

/**
    The client of the directory daemon of a multi-user installation: a TCP service that checks
    the protocol version, authenticates the user and hands out the user's details, groups and
    the log-in of the shared MySQL server. Messages in both directions are XML elements
    `message`, ended on the wire by the literal "</message>".

    So far the client connects and writes its two requests; what the daemon answers arrives
    through the signals below, which the receive loop of the full client will fire (the tests
    fire them themselves). Every signal is fired on the message thread.

    Owned by the application controller, one per log-in attempt. Used on the message thread.
*/
class QLDaemonHQ
{
public:
    QLDaemonHQ();
    virtual ~QLDaemonHQ();

    /** Connects to the daemon (3 s time-out); whether the connection was made. */
    virtual bool connect (const juce::String& host, int port);
    bool isConnected() const;

    /** "<message><queryversion></queryversion></message>". */
    juce::Result sendQueryVersion();
    /** Remembers both and sends the authenticate message; a blank name or password is refused
        before anything is sent (authenticationFailed "Blank User Name or Password"). */
    void sendAuthenticate (const juce::String& userName, const juce::String& password);
    /** Writes the text's UTF-8 bytes in one write; "unable to send message" when that fails. */
    juce::Result sendXml (const juce::String& text);

    /** The authenticate message as written on the wire (one line, values escaped). */
    static juce::String makeAuthenticateMessage (const juce::String& userName, const juce::String& password);

    boost::signals2::signal<void()> versionAccepted;
    boost::signals2::signal<void()> librarianGranted;
    /** Authentication result 0: the credentials sent, the streamed-audition log-in. */
    boost::signals2::signal<void (const juce::String& userName, const juce::String& password)> authenticated;
    /** Any authentication failure, or a daemon message for the user: title and text. */
    boost::signals2::signal<void (const juce::String& title, const juce::String& text)> authenticationFailed;
    boost::signals2::signal<void (const juce::String& host, const juce::String& user, const juce::String& password)> mysqlCredentialsReceived;
    boost::signals2::signal<void (boost::shared_ptr<QLCFDictionary>)> userDetailsReceived;
    boost::signals2::signal<void (boost::shared_ptr<QLCFArray>)> userGroupsReceived;
    boost::signals2::signal<void (boost::shared_ptr<QLCFArray>)> groupInfoReceived;

private:
    std::unique_ptr<juce::StreamingSocket> socket;
    juce::CriticalSection writeLock;
    juce::String userName, password;

    JUCE_DECLARE_NON_COPYABLE (QLDaemonHQ)
};
