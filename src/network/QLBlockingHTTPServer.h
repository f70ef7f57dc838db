#pragma once

#include "QLJuce.h"

#include <atomic>
#include <memory>

namespace httplib { class Server; }

/**
    The HTTP command server: a browser page or another program starts and stops the audition,
    spots the selection into the DAW, reads the selection's metadata as JSON, browses the UCS
    category list and assigns a category to the selection; three folders of the support folder
    are served as files ("ferriteweb" at "/", "UCS" at "/ucsassets", "s2t" at "/speech").

    It listens while v5Prefs "httpserver" is on: on 127.0.0.1 alone, or on every interface while
    v5Prefs "httpserverNetwork" is also on. A peer other than the machine itself must show the
    server's token (header "Authorization: Bearer", query "token", or the cookie "qltoken" that a
    valid query sets) on every request, or gets 401: a page on the network must not play, spot
    or rewrite the library of whoever runs the program. The token is 32 random bytes as hex,
    made at the first listen on the network and kept enciphered in v5Prefs "httpServerToken".

    The "httpserver" thread runs the accept loop; the HTTP library runs each connection on its
    own worker. Everything that touches the application is posted to the message thread: the
    command, assignment and text routes answer before it runs; only /meta waits for it, at most
    metaTimeoutMilliseconds, then answers 500. Made, switched and deleted on the message thread;
    one instance per process, held through QLHTTPServerHandle.
*/
class QLBlockingHTTPServerImpl : private juce::Thread,
                                 private juce::Value::Listener
{
public:
    /** Port 0 takes any free port (tests). `networkHost` is where the network mode listens:
        every interface unless a test names a loopback address of its own. */
    explicit QLBlockingHTTPServerImpl (int port = 8080, const juce::String& networkHost = "0.0.0.0");
    ~QLBlockingHTTPServerImpl() override;

    /** The port being listened on; 0 while stopped. */
    int getPort() const noexcept  { return boundPort.load(); }
    bool isListening() const;

    /** The token peers on the network must show; made on first use, never logged. */
    juce::String getAccessToken();
    /** The token as the preferences keep it, made and stored when there is none (or it does
        not decipher under the application key). */
    static juce::String storedAccessToken();
    /** Puts the token on the clipboard (the preferences page's "Copy Token"). */
    static void copyAccessTokenToClipboard();

    /** How long /meta waits for the message thread. */
    void setMetaTimeout (int milliseconds)  { metaTimeoutMilliseconds = milliseconds; }

    static bool isLoopbackPeer (const std::string& address);

private:
    void run() override;
    void valueChanged (juce::Value& value) override;

    void registerRoutes();
    void stopListening();
    juce::String listenHost() const;

    const int requestedPort;
    const juce::String networkHost;
    juce::String host;   // where the next listen binds; set before the thread starts
    std::unique_ptr<httplib::Server> server;
    juce::Value enabledValue, networkValue;
    juce::ValueTree categoryTree;
    juce::File supportFolder;
    std::atomic<int> boundPort { 0 };
    std::atomic<int> metaTimeoutMilliseconds { 10000 };

    // The token as the request handlers compare it; set before a network listen starts.
    juce::CriticalSection tokenLock;
    juce::String accessToken;

    JUCE_DECLARE_NON_COPYABLE (QLBlockingHTTPServerImpl)
};
