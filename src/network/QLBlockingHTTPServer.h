#pragma once

#include "QLJuce.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QLHTTPLibServer;

/**
    The HTTP command server: a browser page or another program starts and stops the audition,
    spots the selection into the DAW, reads the selection's metadata as JSON, browses the UCS
    category list and assigns a category to the selection; three folders of the support folder
    are served as files ("ferriteweb" at "/", "UCS" at "/ucsassets", "s2t" at "/speech").

    It listens while v5Prefs "httpserver" is on, on port v5Prefs "httpserverPort" (8080; 0 takes
    any free port, and the log says which): on 127.0.0.1 alone, or on every interface while
    v5Prefs "httpserverNetwork" is also on. A peer other than this program's own user on the
    machine itself must show the server's token (header "Authorization: Bearer", query "token",
    or the cookie "qltoken" that a valid query sets) on every request, or gets 401: neither a
    page on the network nor another local account may play, spot, read or rewrite the library of
    whoever runs the program. A loopback peer's user is read from the kernel's socket tables
    (qlsock::tcpPeerOwner); one they do not name is a stranger. The token is 32 random bytes as
    hex, made at the first listen and kept enciphered in v5Prefs "httpServerToken".

    A port the server cannot take (another program or user holds it) is told once, in an alert
    and a log line naming the port, and stateText says so until the server listens or is
    switched off.

    Web pages the user opens elsewhere run on this machine too, so every peer's request must
    also name this server in Host (a loopback name, the address it reached or the machine's
    name, with the port; else 403, 400 without Host): a page that rebinds its own name to
    127.0.0.1 reads nothing. A request that changes something (any method but GET and HEAD, and
    the command and sampler routes) is refused (403) when its Origin is another site, or when
    the browser marks it as coming from another site (Sec-Fetch-Site). Bodies are limited to what
    the routes take (bodyLimit; 413 from the header alone). A file of a served folder is served
    only when the path it resolves to, links followed, stays inside that folder (else 404).

    No peer can hold the server by being slow: each request has a deadline for its whole header
    and body, and a worker takes a request only once it has arrived whole (QLHTTPLibServer).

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
    /** The port of v5Prefs "httpserverPort" (8080 when unset) unless one is given; port 0 takes
        any free port. `networkHost` is where the network mode listens: every interface unless a
        test names a loopback address of its own. */
    static constexpr int portFromPreferences = -1;
    explicit QLBlockingHTTPServerImpl (int port = portFromPreferences, const juce::String& networkHost = "0.0.0.0");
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

    /** Why the server is not running while it is switched on (a port it cannot take), as the
        preferences page shows it; empty while it listens or is switched off. Process-wide; it
        changes on the message thread. */
    static juce::Value stateText();

    /** How long /meta waits for the message thread. */
    void setMetaTimeout (int milliseconds)  { metaTimeoutMilliseconds = milliseconds; }

    /** For tests: how long a request may take to arrive whole (header and body). */
    void setRequestDeadline (int milliseconds);

    static bool isLoopbackPeer (const std::string& address);
    /** Whether the peer of a connection (its two ends as numeric addresses and ports) runs as
        this program's user, as the kernel's socket tables tell; false when they do not tell. */
    static bool isOwnUsersConnection (const std::string& localAddress, int localPort,
                                      const std::string& remoteAddress, int remotePort);

    /** The largest request body any route takes. */
    static constexpr int bodyLimit = 64 * 1024;

private:
    void run() override;
    void valueChanged (juce::Value& value) override;

    void registerRoutes();
    static void setState (const juce::String& text);
    void stopListening();
    juce::String listenHost() const;
    int listenPort() const;
    /** Whether a file of a served folder that `path` names resolves to a place outside it. */
    bool leavesItsFolder (const std::string& path) const;

    const int requestedPort;
    int bindPort = 0;    // where the next listen binds; set before the thread starts
    const juce::String networkHost;
    juce::String host;   // where the next listen binds; set before the thread starts
    std::unique_ptr<QLHTTPLibServer> server;
    std::vector<std::pair<std::string, std::string>> mounts;   // mount point, folder; in the library's order
    std::vector<std::string> ownNames;                         // the machine's names, for Host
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
