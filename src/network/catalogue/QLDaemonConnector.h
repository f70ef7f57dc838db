#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

struct lua_State;

/**
    The client of signed GET requests to the maker's web service, one for the process: a service
    address, an encryption flag, and one shared transfer, signed with the program's own header
    scheme (x-ql-identity, x-ql-encryption, Date, x-ql-signature; QLSignature). Scripts reach it
    through the Lua functions below, which the catalogue connector installs; the music-catalogue
    views use it natively.

    The transfer itself belongs to the network library, which installs its connector at start-up
    (`install`); until then every request answers status 0 and nothing is sent. Without the
    installation's key pair (v5Prefs "daemonAccessKeyId" and "daemonSecretKey") no request is
    sent either (logged once).
*/
class QLDaemonConnector
{
public:
    struct Reply
    {
        int status = 0;                              // HTTP status, 0 when no answer came
        juce::String text;
        std::shared_ptr<juce::MemoryBlock> data;     // getResourceData's bytes on status 200
    };

    /** Runs on the transfer's thread when an asynchronous request ends without error and with a
        status below 400. */
    using AsyncCompletion = std::function<void (int status, const juce::MemoryBlock& body)>;

    virtual ~QLDaemonConnector() = default;

    /** The installed connector, or the one that sends nothing. */
    static QLDaemonConnector* getInstance();
    /** Installs a connector (not owned; null puts the silent one back). */
    static void install (QLDaemonConnector* connector);

    void setUseEncryption (bool shouldEncrypt)        { useEncryption = shouldEncrypt; }
    bool getUseEncryption() const noexcept            { return useEncryption; }
    void setServiceURL (const juce::String& url)      { jassert (url.isNotEmpty()); serviceURL = url; }
    juce::String getServiceURL() const                { return serviceURL; }

    /** The resource is a path with its query string, appended to the service address. */
    virtual Reply getResource (const juce::String& resource, const juce::StringPairArray& headers);
    /** Returns at once; the completion runs on the transfer's thread (see AsyncCompletion). */
    virtual void getResourceAsync (const juce::String& resource, const juce::StringPairArray& headers,
                                   AsyncCompletion completion);
    /** Status and, on 200, the bytes. ownTransfer: a transfer of its own rather than the shared
        one, so that a native fetch (artwork painting) never resets a script's request. */
    virtual Reply getResourceData (const juce::String& resource, const juce::StringPairArray& headers,
                                      bool ownTransfer = false);
    /** Downloads into the destination file; a status other than 200 leaves no file. */
    virtual Reply downloadResource (const juce::String& resource, const juce::StringPairArray& headers,
                                       const juce::String& destination);
    /** Stops the shared transfer, waiting for it. */
    virtual void cancel() {}

    /** The headers of a request of the resource: identity, encryption flag, the extra headers,
        Date and the signature. Empty (and logged once) without the key pair. */
    juce::StringPairArray makeSignedHeaders (const juce::String& resource, const juce::StringPairArray& headers) const;

    /** Logs "HTTP Error:%i" and, for code 22 (a status above 399), the response text. */
    static void reportHttpError (int code, const juce::String& responseText = {});

    //==============================================================================
    /** The connector's functions for scripts (dot or colon calls: a first argument that is a
        table with a `__userdata` field is dropped). */
    static int setUseEncryption (lua_State* L);
    static int setServiceURL (lua_State* L);
    static int getResource (lua_State* L);
    static int getResourceData (lua_State* L);
    static int downloadResource (lua_State* L);
    static int tunequillLogin (lua_State* L);
    static int startPlaylist (lua_State* L);
    static int setPlaylistProgress (lua_State* L);
    static int showPlaylists (lua_State* L);
    static int showTracks (lua_State* L);
    static int parseJSON (lua_State* L);

    /** The Lua callback of an asynchronous getResource, on the message thread: called protected
        with (status, body); an error is logged "[ ERROR ] %d:" and the message. */
    static void deliverResponse (lua_State* L, int callbackReference, int status, const juce::MemoryBlock& body);

    /** saveLogin (credentials table {serviceIP, username, password}): the tree's "tqlogins" child
        gets the child "login" + SHA-1 of the address with serviceIP, username and logintime; the
        password never goes into the tree (the preferences file is plain text) but, enciphered,
        into a file of its own in the support folder that only the user may read. Raises "pass in
        the credentials" without such a table. */
    static int saveLogin (lua_State* L);

    /** The stored password of an address, empty when none is stored or it does not decipher. */
    static juce::String loadSavedPassword (const juce::String& address);
    static void storePassword (const juce::String& address, const juce::String& password);
    /** The last password typed in the log-in panel ("lasttqpass"), kept in the same file. */
    static juce::String loadLastPassword();
    static void storeLastPassword (const juce::String& password);
    static juce::File getPasswordFile();

    /** The log-in digest md5hex (user ":" md5hex (password) ":" challenge), the challenge being
        the installation's setting v5Prefs "tunequillChallenge". */
    static juce::String loginResponse (const juce::String& userName, const juce::String& password);

protected:
    QLDaemonConnector() = default;

private:
    friend struct QLDaemonConnectorSilent;
    bool useEncryption = true;
    juce::String serviceURL;
};
