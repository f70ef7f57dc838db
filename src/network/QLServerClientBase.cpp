/*
 * Turns an asynchronous connection into blocking requests. A request is filed in `pending` under
 * the calling thread's id, sent, and waited for; messageReceived finds the entry by the id in the
 * reply, stores the reply and wakes the thread. Alive checks and HTTP callbacks from the server
 * answer no request and are handled before that lookup. `pendingLock` guards the map and the
 * replies, `keyLock` the session key, which is used on both the calling and the connection's
 * threads.
 */
#include "network/QLServerClientBase.h"

#include "foundation/crypto/QLAESCrypt.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/text/QLJSONReader.h"
#include "platform/text/QLUTF8Text.h"
#include "platform/threads/QLThreadId.h"
#include "protocol/codec/QLProtoCodec.h"
#include "server/server.pb.h"
#include "server/server.ql.h"

QLServerClientBase::QLServerClientBase()
    : juce::InterprocessConnection (false, magicNumber)
{
}

QLServerClientBase::~QLServerClientBase()
{
    {
        const juce::ScopedLock sl (pendingLock);
        for (auto& entry : pending)
            entry.second->answered.signal();
        pending.clear();
    }
    // Waits without limit for the connection's thread to end. Notify::no keeps connectionLost and
    // its message box out of the destruction.
    disconnect (-1, Notify::no);
}

void QLServerClientBase::setSessionKey (const juce::String& key)
{
    const juce::ScopedLock sl (keyLock);
    sessionKey = key;
}

// Returns a copy made under the lock, so the caller's key stays the same if setSessionKey runs
// meanwhile.
juce::String QLServerClientBase::getSessionKey() const
{
    const juce::ScopedLock sl (keyLock);
    return sessionKey;
}

// Sends nothing: it stamps the message with the calling thread's id, serializes it and enciphers
// it when there is a key. An empty key leaves the bytes in clear. Null means failure, which
// sendClientMessage reports as 1002.
std::shared_ptr<juce::MemoryBlock> QLServerClientBase::sendMessage (ClientMessage& message, const juce::String& key)
{
    message.set_request_id (qlCurrentThreadId());

    if (message.ByteSizeLong() == 0)
        return {};

    const auto bytes = QLProtoCodec::serialize (message);
    if (bytes == nullptr)
    {
        juce::Logger::writeToLog ("unable to serialize message");
        return {};
    }

    auto block = std::make_shared<juce::MemoryBlock> (*bytes);

    if (key.isNotEmpty() && QLAESCrypt::encryptMemoryBlock (key, *block).failed())
    {
        juce::Logger::writeToLog ("unable to encipher message");
        return {};
    }

    return block;
}

void QLServerClientBase::fail (int code, const juce::String& text, const juce::String& logLine)
{
    juce::Logger::writeToLog (logLine);
    errorOccurred (code, text);
}

// Each failure is logged and reported through errorOccurred once, here, so callers need only act
// on the false.
bool QLServerClientBase::sendClientMessage (const std::shared_ptr<juce::MemoryBlock>& bytes)
{
    if (! isConnected())
    {
        fail (1000, "Not Connected", "Not Connected");
        return false;
    }

    if (bytes == nullptr || bytes->isEmpty())
    {
        fail (1002, "No Message", "no message to send");
        return false;
    }

    // The qualified name is needed because this class's own sendMessage hides the one that writes
    // to the connection.
    if (! juce::InterprocessConnection::sendMessage (*bytes))
    {
        fail (1001, "Unable to send", "unable to sendMessage");
        return false;
    }

    return true;
}

// Blocks until a reply, a lost connection or the timeout. The result is null for a failed send, a
// loss or a timeout; a timeout alone raises no error.
std::shared_ptr<ServerMessage> QLServerClientBase::request (ClientMessage& message, int timeoutMs)
{
    const auto id = qlCurrentThreadId();
    auto entry = std::make_shared<Pending>();
    {
        const juce::ScopedLock sl (pendingLock);
        // Filed before sending, since the reply may arrive on the connection's thread before this
        // one starts to wait.
        pending[id] = entry;
    }

    auto forget = [this, id, &entry]
    {
        const juce::ScopedLock sl (pendingLock);
        auto found = pending.find (id);
        // Comparing the entry as well as the id ensures that a call removes only what it filed
        // itself.
        if (found != pending.end() && found->second == entry)
            pending.erase (found);
    };

    if (! sendClientMessage (sendMessage (message, getSessionKey())))
    {
        forget();
        return {};
    }

    const bool woken = entry->answered.wait (timeoutMs);
    // Once the entry is gone, messageReceived can no longer write to it, so the reply is read
    // without the lock. A reply that slipped in just after the timeout is still returned.
    forget();

    if (woken && entry->reply == nullptr)
        errorOccurred (1000, "Not Connected");   // woken by a lost connection

    return entry->reply;
}

void QLServerClientBase::connectionMade() {}

void QLServerClientBase::connectionLost()
{
    juce::Logger::writeToLog ("Disconnected - connectionLost");

    // Every waiting thread wakes with no reply instead of waiting out its time.
    {
        const juce::ScopedLock sl (pendingLock);
        for (auto& entry : pending)
            entry.second->answered.signal();
        pending.clear();
    }

    disconnected();
    QLAlertPresenter::showMessage ({}, TRANS ("The server connection was disconnected abruptly.  Please try again."));
}

void QLServerClientBase::messageReceived (const juce::MemoryBlock& data)
{
    if (data.isEmpty())
        return;

    // Deciphering works in place and `data` is const, hence the copy. The key is read once so that
    // an alive reply uses the key its check came with.
    juce::MemoryBlock plain (data);
    const auto key = getSessionKey();

    if (key.isNotEmpty() && QLAESCrypt::decryptMemoryBlock (key, plain).failed())
    {
        juce::Logger::writeToLog ("Unable to decipher a server message: dropped");
        return;
    }

    // A message that does not parse is never used in part.
    auto parsed = QLProtoCodec::parsed<ServerMessage> (plain);
    if (! parsed.has_value())
        return;

    auto message = std::make_shared<ServerMessage> (std::move (*parsed));

    if (message->type() == ServerMessage::SERVER_ALIVE_CHECK)
    {
        ClientMessage alive;
        alive.set_type (ClientMessage::CLIENT_ALIVE_REPLY);
        sendClientMessage (sendMessage (alive, key));
        return;
    }

    if (message->type() == ServerMessage::SERVER_HTTP_CALLBACK)
    {
        handleCallback (*message);
        return;
    }

    const juce::ScopedLock sl (pendingLock);
    auto found = pending.find (message->request_id());

    if (found == pending.end())
    {
        juce::Logger::writeToLog ("Server reply for no waiting request: " + juce::String (message->request_id()));
        return;
    }

    // The reply must be stored before the signal: a thread that wakes and finds none takes the
    // connection as lost.
    found->second->reply = message;
    found->second->answered.signal();
}

//==============================================================================
QLServerClient::QLServerClient (Callback callbackToUse) : callback (std::move (callbackToUse)) {}

QLServerClient::~QLServerClient()
{
    callback = nullptr;
}

// Blocks like request(). A missing key gives null with only a log line, without errorOccurred.
std::shared_ptr<ServerMessage> QLServerClient::login (const juce::String& userName, const juce::String& password, int timeoutMs)
{
    if (getSessionKey().isEmpty())
    {
        juce::Logger::writeToLog ("Login refused: no session key, the password would travel in clear");
        return {};
    }

    ClientMessage message;
    message.set_type (ClientMessage::CLIENT_TYPE_2);
    message.mutable_login_request()->set_user_name (userName.toStdString());
    message.mutable_login_request()->set_password (password.toStdString());
    return request (message, timeoutMs);
}

// Runs on the connection's thread, so the callback must not call request(): the reply could not be
// read until the callback returned, and the wait would run out.
void QLServerClient::handleCallback (const ServerMessage& message)
{
    jassert (message.has_http_callback());
    const auto& http = message.has_http_callback() ? message.http_callback() : HTTPCallback::default_instance();

    const auto url = QLUTF8Text::toString (http.text().data(), (int) http.text().size());
    // Stays void when the message carries no JSON, so the callback can tell missing parameters
    // apart.
    juce::var parameters;
    if (http.has_json())
        parameters = QLJSONReader::read (QLUTF8Text::toString (http.json().data(), (int) http.json().size()));

    if (callback)
        callback (url, parameters);
}
