/*
 * Talks to the Reaper and Nuendo extensions over local sockets, one request and one reply at a
 * time. Opening a connection starts a receiver thread; a requester writes its message and sleeps
 * until that thread hands over a reply, the connection ends or the time runs out. The two
 * connection classes add their pipe name, log lines and version check, and the spotters share them
 * through QLSharedInstance to place audio regions or ask about the session. `lock` guards the
 * socket and reply state, while requestLock keeps requests apart and is taken first.
 */
#include "spotting/connectors/QLDAWConnections.h"

#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/sockets/QLLocalSockets.h"
#include "platform/text/QLJSONReader.h"
#include "platform/text/QLUTF8Text.h"
#include "protocol/codec/QLProtoCodec.h"
#include "protocol/reaper/QLReaperMessages.h"
#include "scanning/gateway/QLAudioScanner.h"

#include <sys/socket.h>

#include <limits>

namespace
{
// The run's version checks; they outlive the connection objects.
std::atomic<bool> reaperVersionAttempted { false }, reaperVersionPassed { false };
// Only the attempt is kept here. The result is versionPassed in the connection object, so a reset
// has to deal with both.
std::atomic<bool> skiVersionAttempted { false };

/** The region of the spotter's file as the extensions take it; false without metadata. */
bool dawRegionOfFile (const juce::File& file, const juce::String& regionName, int startSample, int stopSample,
                      QLReaperMessages::Region& region)
{
    // The scanner supplies the metadata as well as the frame count, so both describe the same
    // file.
    QLAudioScanner scanner (file);
    auto metadata = scanner.getMetadata();
    if (metadata == nullptr)
    {
        jassertfalse;
        return false;
    }

    region.filePath = file.getFullPathName();
    region.name = regionName;
    region.startSample = startSample;
    region.stopSample = stopSample;
    region.totalFrames = scanner.getTotalFrames();
    // A file whose metadata lacks the rate gets 1.0: the assertion reports it in a debug build,
    // while a release build goes on with that value.
    region.sampleRate = metadata->getDouble ("SampleRate", 1.0);
    jassert (region.sampleRate > 1.0);
    return true;
}
}

//==============================================================================
QLDAWConnection::QLDAWConnection (std::string name) : pipeName (std::move (name)) {}

QLDAWConnection::~QLDAWConnection()
{
    shutdown();
}

// Ends the connection in three steps: wake the receiver, join it, close the socket. Closing last
// matters, because the system could give the freed descriptor number to another socket while the
// receiver still reads from it. A repeated call finds socket -1 and no thread to join, which
// happens on destruction, where the derived and the base destructor both call this.
void QLDAWConnection::shutdown()
{
    int closing = -1;
    {
        const std::lock_guard<std::mutex> held (lock);
        closing = socket;
        if (closing >= 0)
            ::shutdown (closing, SHUT_RDWR);
        stopping = true;
    }

    // Joined without holding `lock`, which the receiver takes on its way out; holding it would
    // deadlock. The id test covers a call from the receiver itself, since a thread cannot join
    // itself.
    if (receiver.joinable() && receiver.get_id() != std::this_thread::get_id())
        receiver.join();

    const std::lock_guard<std::mutex> held (lock);
    qlsock::closeSocket (socket);
    socket = -1;
    connected = false;
}

void QLDAWConnection::disconnect()
{
    shutdown();
}

bool QLDAWConnection::isConnected() const
{
    const std::lock_guard<std::mutex> held (lock);
    return connected;
}

bool QLDAWConnection::connectPipe()
{
    if (isConnected())
        return true;

    shutdown();  // a connection that was lost leaves its thread to be joined

    const int peer = qlsock::connectTo (pipeName);
    if (peer < 0)
        return false;

    {
        // The state is set before the thread starts. The shutdown above left stopping true, and
        // the new loop would otherwise end at once.
        const std::lock_guard<std::mutex> held (lock);
        socket = peer;
        connected = true;
        stopping = false;
    }
    // The thread gets the descriptor by value, so it does not have to read the guarded member.
    receiver = std::thread ([this, peer] { receiveLoop (peer); });
    connectionMade();
    return true;
}

// Body of the receiver thread. A timeout leads to another round, a closed peer ends the loop, and
// a frame goes to handlePayload. The socket is not closed here; the next connectPipe, disconnect
// or the destructor does that through shutdown.
void QLDAWConnection::receiveLoop (int peer)
{
    std::vector<std::uint8_t> payload;
    while (! stopping)
    {
        // The header is awaited in short steps so that a disconnect is noticed.
        if (! qlsock::waitReadable (peer, 200))
            continue;

        const auto result = qlsock::readExtensionFrame (peer, payload, 0, receiveTimeoutMs);
        if (result == qlsock::ReadResult::timedOut)
            continue;
        if (result == qlsock::ReadResult::closed)
            break;
        handlePayload (payload);
    }

    bool wasConnected = false;
    {
        // connected is cleared under the lock and before the notification, because the waiting
        // requester tests it: it either sees false at once or is already asleep and gets woken.
        const std::lock_guard<std::mutex> held (lock);
        wasConnected = connected;
        connected = false;
    }
    // A requester waiting for this connection's reply gives up at once.
    replied.notify_all();
    // connectionLost reports an end that came from the other side. A shutdown from this side has
    // set stopping, and nothing is reported.
    if (wasConnected && ! stopping)
        connectionLost();
}

void QLDAWConnection::handlePayload (const std::vector<std::uint8_t>& payload)
{
    // A payload that does not parse is logged and dropped, so the requester goes on waiting until
    // a valid reply or its timeout.
    auto reply = parseReply (payload.data(), payload.size());
    if (reply == nullptr)
    {
        jassertfalse;
        juce::Logger::writeToLog (parseFailureText());
        return;
    }

    // Logged and decided in one step, so that whoever sees the log line knows the reply's fate.
    const std::lock_guard<std::mutex> held (lock);
    // Runs on the receiver thread with `lock` held. An implementation of logReply must not call
    // isConnected, getLastReply or sendAndWait, as the mutex is not recursive and the thread would
    // block itself.
    logReply (*reply);
    if (! awaitingReply || hasReply)
        return;  // nobody asked: a late answer must not answer the next request
    // The first reply settles the request; a second one for the same request is turned away by the
    // hasReply test above.
    lastReply = std::move (reply);
    hasReply = true;
    replied.notify_all();
}

std::shared_ptr<QLReaper::ServerMessage> QLDAWConnection::parseReply (const std::uint8_t* bytes, std::size_t size)
{
    auto reply = std::make_shared<QLReaper::ServerMessage>();
    if (! QLProtoCodec::parse (*reply, bytes, size))
        return {};
    return reply;
}

std::shared_ptr<juce::MemoryBlock> QLDAWConnection::serialise (const QLReaper::ClientMessage& message)
{
    const auto size = message.ByteSizeLong();
    auto block = std::make_shared<juce::MemoryBlock> (size);
    // A message that encodes to no bytes counts as a failure, and sendAndWait then reports that it
    // could not send.
    if (size == 0 || ! message.SerializeToArray (block->getData(), (int) size))
    {
        jassertfalse;
        juce::Logger::writeToLog ("unable to serialize message");
        return {};
    }
    return block;
}

// Sends one request and blocks the caller until the reply, a lost connection or replyTimeoutMs.
// The result is empty once a reply has arrived, whatever its type: an ERROR_RESPONSE also counts,
// so callers that need a certain type check getLastReply. Must not run on the receiver thread,
// which would then wait for a reply that it has to read itself.
juce::String QLDAWConnection::sendAndWait (const QLReaper::ClientMessage& message)
{
    const std::lock_guard<std::mutex> oneRequest (requestLock);

    int peer = -1;
    {
        const std::lock_guard<std::mutex> held (lock);
        // The old reply is dropped and awaitingReply set before anything is written. The answer
        // can arrive before the wait below begins, and handlePayload would discard it as unasked.
        lastReply.reset();
        hasReply = false;
        awaitingReply = true;
        peer = connected ? socket : -1;
    }

    auto finish = [this] (juce::String outcome)
    {
        const std::lock_guard<std::mutex> held (lock);
        awaitingReply = false;
        return outcome;
    };

    const auto block = serialise (message);
    if (peer < 0 || block == nullptr || ! qlsock::writeExtensionFrame (peer, block->getData(), block->getSize()))
        return finish ("Unable to send message");

    std::unique_lock<std::mutex> held (lock);
    // The condition is tested before sleeping, so a reply that is already there returns at once.
    // The wait releases `lock`, which lets handlePayload store the reply.
    const bool signalled = replied.wait_for (held, std::chrono::milliseconds (replyTimeoutMs), [this] { return hasReply || ! connected; });
    awaitingReply = false;
    // A lost connection also ends the wait as signalled, but without a reply, and gives the same
    // text as a timeout.
    return signalled && hasReply ? juce::String() : juce::String ("timed out or no message");
}

std::shared_ptr<QLReaper::ServerMessage> QLDAWConnection::getLastReply() const
{
    const std::lock_guard<std::mutex> held (lock);
    // The shared pointer keeps the reply alive for the caller after the next request resets
    // lastReply. It is null when no reply has been stored since that reset.
    return lastReply;
}

//==============================================================================
QLReaperInterconnection::QLReaperInterconnection() : QLDAWConnection ("ql_reaper")
{
    juce::Logger::writeToLog ("QLReaperInterconnection");
}

QLReaperInterconnection::~QLReaperInterconnection()
{
    // Needed here although the base destructor does the same: the receiver calls this class's
    // logReply and connectionLost, so it must have ended before this part of the object is gone.
    shutdown();
    juce::Logger::writeToLog ("~QLReaperInterconnection");
}

void QLReaperInterconnection::resetVersionCheck()
{
    reaperVersionAttempted = false;
    reaperVersionPassed = false;
}

void QLReaperInterconnection::connectionMade()  { juce::Logger::writeToLog ("Reaper Connection Made"); }
void QLReaperInterconnection::connectionLost()  { juce::Logger::writeToLog ("Reaper Connection Lost"); }

void QLReaperInterconnection::logReply (const QLReaper::ServerMessage& reply)
{
    if (reply.type() == QLReaper::ServerMessage::ERROR_RESPONSE)
        juce::Logger::writeToLog ("Error response");
    if (reply.type() == QLReaper::ServerMessage::VERSION)
        juce::Logger::writeToLog ("Version Received");
    // An error text is logged for these two reply types; it does not change what sendAndWait
    // returns.
    if ((reply.type() == QLReaper::ServerMessage::VERSION || reply.type() == QLReaper::ServerMessage::DONE)
        && reply.has_error_message())
        juce::Logger::writeToLog ("Spotting Error:" + QLUTF8Text::toString (reply.error_message().error_text().c_str()));
}

bool QLReaperInterconnection::connectToReaperPipe()
{
    if (! connectPipe())
    {
        juce::Logger::writeToLog ("Failed to Connect to Reaper Pipe");
        return false;
    }
    // The result covers the version as well as the socket: after a failed check this is false
    // while isConnected() still says true.
    return checkVersion();
}

bool QLReaperInterconnection::checkVersion()
{
    // The first verdict holds for later connections too. After a failure this returns false
    // without a request or another alert, until resetVersionCheck clears the flags.
    if (reaperVersionAttempted || reaperVersionPassed)
        return reaperVersionPassed;

    // Set before the request, so that each way of failing below counts as an attempt.
    reaperVersionAttempted = true;
    const auto error = sendAndWait (QLReaperMessages::versionRequest());
    if (error.isNotEmpty())
    {
        QLAlertPresenter::showMessage ("ERROR", "Unable to get a good interconnection with Reaper.  Make sure you have "
                                                "installed the latest Quillon Reaper Extension from the Help menu.");
        return false;
    }

    const auto reply = getLastReply();
    if (reply == nullptr || ! reply->has_version())
        return false;

    const auto received = QLUTF8Text::toString (reply->version().version().c_str());
    // The versions must be equal as text; a newer extension is refused just like an older one.
    if (received != QLReaperMessages::reaperVersion)
    {
        juce::Logger::writeToLog ("Reaper Connection failed: incompatible versions");
        QLAlertPresenter::showMessage ("ERROR",
            TRANS ("The reaper extension you have installed is not compatible with this version of quillon.") + " "
                + TRANS ("Reaper Version:") + received + " " + TRANS ("Required Version:") + QLReaperMessages::reaperVersion);
        return false;
    }

    juce::Logger::writeToLog ("Reaper version check was successful");
    reaperVersionPassed = true;
    return true;
}

//==============================================================================
QLNuendoSKI::QLNuendoSKI() : QLDAWConnection ("qlnuendo_spot") {}

QLNuendoSKI::~QLNuendoSKI()
{
    shutdown();
}

void QLNuendoSKI::resetVersionCheck()
{
    skiVersionAttempted = false;
    // Looks for a live connection without acquiring one; if there is none, the attempt flag is all
    // there is to clear.
    if (auto existing = QLSharedInstance<QLNuendoSKI>::existing())
        existing->versionPassed = false;
}

void QLNuendoSKI::connectionMade()  { juce::Logger::writeToLog ("SKI Connection Made"); }
void QLNuendoSKI::connectionLost()  { juce::Logger::writeToLog ("SKI Connection Lost"); }

void QLNuendoSKI::logReply (const QLReaper::ServerMessage& reply)
{
    const auto type = reply.type();
    if (type == QLReaper::ServerMessage::ERROR_RESPONSE)
        juce::Logger::writeToLog ("Error response");
    if (type == QLReaper::ServerMessage::VERSION)
        juce::Logger::writeToLog ("Version Received");
    if (type == QLReaper::ServerMessage::VERSION || type == QLReaper::ServerMessage::SESSION)
        juce::Logger::writeToLog ("Session Response");
    if ((type == QLReaper::ServerMessage::VERSION || type == QLReaper::ServerMessage::DONE
         || type == QLReaper::ServerMessage::SESSION) && reply.has_error_message())
        juce::Logger::writeToLog ("Spotting Error:" + QLUTF8Text::toString (reply.error_message().error_text().c_str()));
}

// Works like the Reaper check, with one attempt per run until a reset, but stores its success in
// the connection that is passed in. The pipe must already be open, otherwise the attempt is used
// up by a request that cannot be sent.
bool checkSkiVersion (QLNuendoSKI& connection)
{
    if (skiVersionAttempted || connection.versionPassed)
        return connection.versionPassed;

    skiVersionAttempted = true;
    const auto error = connection.sendAndWait (QLReaperMessages::versionRequest());
    if (error.isNotEmpty())
    {
        juce::Logger::writeToLog (error);
        QLAlertPresenter::showMessage ("ERROR", "Unable to get a good interconnection with Steinberg.  Make sure you have "
                                                "installed the latest Quillon SKI Component.");
        return false;
    }

    const auto reply = connection.getLastReply();
    if (reply == nullptr || ! reply->has_version())
        return false;

    const auto received = QLUTF8Text::toString (reply->version().version().c_str());
    if (received != QLReaperMessages::steinbergVersion)
    {
        juce::Logger::writeToLog ("Steinberg Connection failed: incompatible versions");
        QLAlertPresenter::showMessage ("ERROR",
            TRANS ("The steinberg ski component you have installed is not compatible with this version of quillon.") + " "
                + TRANS ("Steinberg Version:") + received + " " + TRANS ("Required Version:")
                + QLReaperMessages::steinbergVersion);
        return false;
    }

    juce::Logger::writeToLog ("Steinberg version check was successful");
    connection.versionPassed = true;
    return true;
}

//==============================================================================
QLReaperSpot::QLReaperSpot() : connection (QLSharedInstance<QLReaperInterconnection>::acquire())
{
    // Construction can therefore block for the version reply and show an alert. The result is not
    // needed, as the requests test the connection themselves.
    connection->connectToReaperPipe();
}

int QLReaperSpot::spot (const juce::String& regionName, int startSample, int stopSample, int, int, int)
{
    // Reopens a connection lost since construction; with a live one it costs only the two state
    // checks.
    connection->connectToReaperPipe();
    const auto file = getSourceFile();
    jassert (file.existsAsFile());
    jassert (connection->isConnected());

    // Repeats the assertions as real tests, because jassert does nothing in a release build.
    if (! connection->isConnected() || ! file.existsAsFile())
        return -1;

    QLReaperMessages::Region region;
    if (! dawRegionOfFile (file, regionName, startSample, stopSample, region))
        return -1;

    // The spot time is among the unnamed parameters and is not sent to Reaper; the Nuendo spotter
    // does pass it on.
    const auto error = connection->sendAndWait (QLReaperMessages::spotRequest (QLReaperMessages::spotCommand (region)));
    if (error.isNotEmpty())
    {
        jassertfalse;
        juce::Logger::writeToLog ("Spotting failed:" + error);
        return -1;
    }
    return 0;
}

juce::String QLReaperSpot::getSessionPath()
{
    if (! connection->connectToReaperPipe())
        return {};

    QLReaper::ClientMessage request;
    request.set_type (QLReaper::ClientMessage::SESSION_PATH);
    const auto error = connection->sendAndWait (request);
    if (error.isNotEmpty())
    {
        // Drops the connection after a failed request, so the next call starts on a fresh socket.
        // The version verdict survives this and is not asked for again.
        connection->disconnect();
        return {};
    }

    const auto reply = connection->getLastReply();
    if (reply != nullptr && reply->type() == QLReaper::ServerMessage::RESPONSE)
        return QLUTF8Text::toString (reply->response().text().c_str());
    return {};
}

juce::var QLReaperSpot::getSelectedItem()
{
    if (! connection->connectToReaperPipe())
        return {};

    QLReaper::ClientMessage request;
    request.set_type (QLReaper::ClientMessage::SELECTED_FILE);
    // Unlike getSessionPath, a failure leaves the connection open. The caller gets a void var here
    // and for a reply of another type.
    if (connection->sendAndWait (request).isNotEmpty())
        return {};

    const auto reply = connection->getLastReply();
    if (reply != nullptr && reply->type() == QLReaper::ServerMessage::RESPONSE)
        return QLJSONReader::read (QLUTF8Text::toString (reply->response().text().c_str()));
    return {};
}

void QLReaperSpot::revealFile (const juce::String& path)
{
    const juce::File file (path);
    jassert (file.existsAsFile());
    // Does not connect by itself: without a live connection or an existing file the call does
    // nothing.
    if (! connection->isConnected() || ! file.existsAsFile())
        return;

    QLReaper::ClientMessage request;
    request.set_type (QLReaper::ClientMessage::OPEN_PROJECT);
    request.mutable_open_project_request()->set_file_path (file.getFullPathName().toStdString());
    // The outcome is ignored, but the call still blocks until a reply or the timeout.
    connection->sendAndWait (request);
}

//==============================================================================
QLNuendoSKISpotter::QLNuendoSKISpotter() : connection (QLSharedInstance<QLNuendoSKI>::acquire()) {}

bool QLNuendoSKISpotter::connect()
{
    // The constructor only acquires the shared connection; the pipe is opened here, on the first
    // request that needs it.
    if (! connection->connectPipe())
        return false;
    return checkSkiVersion (*connection);
}

int QLNuendoSKISpotter::spot (const juce::String& regionName, int startSample, int stopSample, int, int, int spotTime)
{
    // 1 means no connection or an unsuitable version, -1 a failure after that point, and 0 that
    // the extension replied.
    if (! connect())
        return 1;

    const auto file = getSourceFile();
    jassert (file.existsAsFile());
    jassert (connection->isConnected());
    if (! connection->isConnected() || ! file.existsAsFile())
        return -1;

    QLReaperMessages::Region region;
    if (! dawRegionOfFile (file, regionName, startSample, stopSample, region))
        return -1;

    const auto error = connection->sendAndWait (
        QLReaperMessages::spotRequest (QLReaperMessages::spotCommand (region, spotTime)));
    if (error.isNotEmpty())
    {
        jassertfalse;
        juce::Logger::writeToLog ("Spotting failed:" + error);
        return -1;
    }
    return 0;
}

// Asks for the session and runs the callback on the calling thread before returning. On a failed
// connection, a failed request or a reply of another type the callback is not called, so the
// caller cannot count on an answer.
void QLNuendoSKISpotter::requestSessionPath (QLNuendoSKI::SessionCallback callback)
{
    jassert (callback != nullptr);
    if (! connect())
        return;

    connection->sessionCallback = callback;
    QLReaper::ClientMessage request;
    request.set_type (QLReaper::ClientMessage::SESSION_PATH);
    const auto error = connection->sendAndWait (request);
    if (error.isNotEmpty())
    {
        connection->disconnect();
        return;
    }

    const auto reply = connection->getLastReply();
    if (reply == nullptr || reply->type() != QLReaper::ServerMessage::SESSION)
    {
        jassertfalse;
        return;
    }

    // Fields the plug-in leaves out read as nothing, not as the schema's defaults.
    const auto& session = reply->session_response();
    // `session` refers into the reply, which the local shared pointer keeps alive during the
    // callback. A reply without rate and depth gives 0.0f and 0.
    if (callback)
        callback (session.has_sample_rate() ? session.sample_rate() : 0.0f, session.has_bit_depth() ? session.bit_depth() : 0,
                  QLUTF8Text::toString (session.audio_folder().c_str()));
}
