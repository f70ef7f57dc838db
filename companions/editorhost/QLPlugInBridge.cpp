#include "QLPlugInBridge.h"

#include "QLBridgeRequest.h"

#include "foundation/formats/QLBsonConversion.h"
#include "foundation/shm/SHMMessageConnection.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "protocol/codec/QLProtoCodec.h"

#include "editorhost.ql.h"

#include <cstdio>
#include <unistd.h>

namespace
{
/** The JUCE plug-in format of an OpenPlugIn format; null for one the bridge does not examine.
    JUCE's VST 2 host is compiled into the JUCE library only, so it is reached through the
    format manager's defaults, as every other host of this program reaches it. */
juce::AudioPluginFormat* pluginFormatFor (juce::AudioPluginFormatManager& formats, int format)
{
    const auto name = QLBridgeRequest::formatName (format);
    if (formats.getNumFormats() == 0)
        formats.addDefaultFormats();
    for (auto* candidate : formats.getFormats())
        if (name.isNotEmpty() && candidate->getName() == name)
            return candidate;
    return nullptr;
}

void replyWith (SHMMessageConnection& connection, int messageId, const QLProtoCodec::Block& bytes)
{
    if (bytes != nullptr)
        connection.reply (messageId, bytes->getData(), (int) bytes->getSize());
    else
        connection.reply (messageId, nullptr, 0);
}

/** A message as the bytes of a reply; none after "unable to serialize message" when it cannot be
    written, and none for a message of no bytes. */
QLProtoCodec::Block serializeToHeapBuf (const google::protobuf::MessageLite& message)
{
    if (message.ByteSizeLong() == 0)
        return {};
    auto bytes = QLProtoCodec::serialize (message);
    if (bytes == nullptr)
        juce::Logger::writeToLog ("unable to serialize message");
    return bytes;
}
}

//==============================================================================
void SafeOpenPlugInCallback::messageCallback()
{
    juce::AudioPluginFormatManager formats;
    if (auto* format = pluginFormatFor (formats, request.format))
        format->findAllTypesForFile (request.results, request.path);
    juce::Logger::writeToLog (request.path + " Found Results:" + juce::String (request.results.size()));
    request.done.signal();
}

//==============================================================================
QLPlugInBridge::QLPlugInBridge (const juce::String& name, bool editorMode, int checks)
    : juce::Thread ("plugipc"), channelName (name), limitChecks (juce::jmax (1, checks))
{
    if (! editorMode)
        connect();
}

QLPlugInBridge::~QLPlugInBridge()
{
    stopThread (-1);
    channel.reset();
}

void QLPlugInBridge::connect()
{
    if (isThreadRunning())
        stopThread (-1);
    channel.reset();
    connected = false;
    versionChecked.reset();

    channel = std::make_unique<SHMMessageConnection> (true, channelName, peerTimeoutSeconds);
    channel->userData = this;
    channel->isAbortRequested = [] (SHMMessageConnection*) { return false; };
    channel->onReceive = [this] (SHMMessageConnection* c, SHMMessage* m) { return handleHostMessage (c, m); };

    startThread (juce::Thread::Priority::high);

    // A scan that reaches "plugipc" during the version check waits for the message thread; when
    // that is this thread, it keeps dispatching until the check is over.
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages != nullptr && messages->isThisTheMessageThread())
    {
        while (! versionChecked.wait (0))
            messages->runDispatchLoopUntil (5);
    }
    else
    {
        versionChecked.wait (-1);
    }
}

QLPlugInBridge::Handshake QLPlugInBridge::checkVersion()
{
    // The main program's end is given a moment before it is asked; stopThread cuts it short.
    wait (100);
    if (threadShouldExit())
        return Handshake::noAnswer;

    // This wait services the channel, and a request that comes before the reply is handled here,
    // on "plugipc", as every other one.
    std::vector<uint8_t> reply;
    channel->sendMessage (QLBridgeRequest::connectRequest, nullptr, 0, nullptr, 0, nullptr, nullptr, 0, &reply);
    if (reply.empty())
        return Handshake::noAnswer;

    const auto version = QLProtoCodec::parsed<plugin::proto::CurrentVersionResponse> (reply.data(), reply.size());
    if (! version.has_value())
        return Handshake::noAnswer;

    if (version->version() != protocolVersion)
    {
        juce::Logger::writeToLog ("Incompatible Versions");
        return Handshake::incompatible;
    }

    juce::Logger::writeToLog ("version ok");
    connected = true;
    return Handshake::compatible;
}

void QLPlugInBridge::run()
{
    // Without an answer nothing changes: the thread goes on until main, finding the bridge not
    // connected, ends it. Another version stops the thread here.
    const auto handshake = threadShouldExit() ? Handshake::noAnswer : checkVersion();
    versionChecked.signal();

    // The channel end stays until the bridge goes (connect and the destructor delete it on the
    // main thread).
    while (handshake != Handshake::incompatible && ! threadShouldExit())
    {
        channel->wait();
        if (channel->run())
        {
            std::fputs ("plugin bridge Disconnected\n", stderr);
            std::fflush (stderr);
            break;
        }
    }
    connected = false;
}

void QLPlugInBridge::endProcess (int exitCode)
{
    // Every log line is written through as it is logged; what stands in stdio's buffers goes too.
    std::fflush (nullptr);
    ::_exit (exitCode);
}

void QLPlugInBridge::scan (PlugInScanRequest& request, bool limited)
{
    (new SafeOpenPlugInCallback (request))->post();

    for (int checks = 0; ! request.done.wait (scanCheckMilliseconds);)
    {
        if (limited && ++checks >= limitChecks)
        {
            juce::Logger::writeToLog ("Killing plug in:Took too long to initialize");
            endProcess (2);
        }
    }
}

SHMMessage* QLPlugInBridge::handleHostMessage (SHMMessageConnection* connection, SHMMessage* message)
{
    if (connection->userData == nullptr)
        return message;

    const auto request = QLBridgeRequest::read (message->type, message->payload.data(), message->payload.size());

    switch (request.kind)
    {
        case QLBridgeRequest::Kind::quit:
            endProcess (2);

        case QLBridgeRequest::Kind::openPlugIn:
        {
            juce::Logger::writeToLog ("Asked to open:" + request.path);
            PlugInScanRequest scanRequest;
            scanRequest.path = request.path;
            scanRequest.format = request.format;
            // A Waves shell examines every plug-in it holds and may take as long as it needs.
            scan (scanRequest, ! request.path.containsIgnoreCase ("WaveShell"));

            QLProtoCodec::Block bytes;
            if (auto bson = describe (scanRequest.results, request.path))
            {
                plugin::proto::PlugInResponse response;
                response.set_descriptions (bson->getData(), bson->getSize());
                bytes = serializeToHeapBuf (response);
            }
            if (bytes == nullptr)
                juce::Logger::writeToLog ("Sending back NOT OK!");
            replyWith (*connection, message->messageId, bytes);
            break;
        }

        case QLBridgeRequest::Kind::shellCategories:
        {
            PlugInScanRequest scanRequest;
            scanRequest.path = request.path;
            scanRequest.format = request.format;
            if (request.path.isNotEmpty())
                scan (scanRequest, false);

            for (auto* found : scanRequest.results)
                juce::Logger::writeToLog ("Plugin:" + found->name + " Category:" + found->category);
            if (! scanRequest.results.isEmpty())
                juce::Logger::writeToLog ("Received Categories");

            plugin::proto::WavesCategoryResponse response;
            response.set_categories (categoriesJson (scanRequest.results).toStdString());
            if (auto bytes = serializeToHeapBuf (response))
                replyWith (*connection, message->messageId, bytes);
            break;
        }

        case QLBridgeRequest::Kind::unreadable:
        case QLBridgeRequest::Kind::unknown:
            // The main program waits for the reply to every request it numbers: one the bridge
            // does not serve is answered empty, which it reads as "nothing found".
            connection->reply (message->messageId, nullptr, 0);
            break;
    }

    return message;
}

std::unique_ptr<juce::MemoryBlock> QLPlugInBridge::describe (const juce::OwnedArray<juce::PluginDescription>& found,
                                                             const juce::String& path)
{
    if (found.isEmpty())
        return {};

    QLCFArray descriptions;
    for (auto* d : found)
    {
        QLCFDictionary record;
        record.setString (d->manufacturerName, "manufacturer");
        record.setInt64 (d->uniqueId, "pluginID");
        record.setString (d->pluginFormatName, "format");
        record.setString (d->version, "version");
        record.setDate (d->lastFileModTime, "lastFileModTime");
        record.setString (d->descriptiveName, "product_name");
        record.setInt64 (d->isInstrument ? 1 : 0, "isSynth");
        record.setInt64 (d->hasSharedContainer ? 1 : 0, "isShell");
        record.setString (d->category, "category");
        record.setInt64 (d->numInputChannels, "numInputChannels");
        record.setInt64 (d->numOutputChannels, "numOutputChannels");
        record.setString (juce::File (path).getFileNameWithoutExtension(), "finder_name");
        record.setString (d->fileOrIdentifier, "pluginpath");
        record.setString (d->createIdentifierString(), "identifier");
        record.setString (d->pluginFormatName, "plugintype");
        descriptions.append (record);
    }
    return cfArrayToBson (descriptions);
}

juce::String QLPlugInBridge::categoriesJson (const juce::OwnedArray<juce::PluginDescription>& found)
{
    if (found.isEmpty())
        return "null";

    auto* categories = new juce::DynamicObject();
    for (auto* d : found)
        if (d->name.isNotEmpty())   // a property needs a name
            categories->setProperty (d->name, d->category);
    return juce::JSON::toString (juce::var (categories), false);
}

//==============================================================================
void QLPlugInBridge::openEditor (const PlugInScanRequest& request)
{
    if (request.results.isEmpty())
        return;

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::String error;
    auto instance = formats.createPluginInstance (*request.results[0], 48000.0, 0, error);
    if (instance == nullptr)
        return;

    if (auto* editor = instance->createEditorIfNeeded())
    {
        juce::Logger::writeToLog ("OPENED EDITOR");
        juce::Logger::writeToLog ("OutChannels:" + juce::String (instance->getTotalNumOutputChannels()));
        editor->setTopLeftPosition (10, 100);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton);
        editor->setVisible (true);
        for (;;)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (3000);
    instance.reset();
}

namespace
{
/** The plug-ins of a file for the editor modes: a VST 3 bundle through JUCE's VST 3 format, a
    VST 2 file through its VST format. */
void findTypesInFile (PlugInScanRequest& request, const juce::String& path)
{
    request.path = path;
    request.format = path.endsWithIgnoreCase (".vst3") ? QLBridgeRequest::vst3 : QLBridgeRequest::vst;
    juce::AudioPluginFormatManager formats;
    if (auto* format = pluginFormatFor (formats, request.format))
        format->findAllTypesForFile (request.results, path);
}
}

void openEditorForPath (const juce::String& path)
{
    juce::Logger::writeToLog ("Opening:" + path);

    PlugInScanRequest request;
    findTypesInFile (request, path);

    QLPlugInBridge bridge ({}, true);
    bridge.openEditor (request);
}

int probeEditorForPath (const juce::String& path, const juce::String& identifier)
{
    juce::Logger::writeToLog ("Checking the editor of:" + path);

    PlugInScanRequest request;
    findTypesInFile (request, path);
    if (request.results.isEmpty())
        return 1;

    auto* chosen = request.results.getFirst();
    for (auto* candidate : request.results)
        if (identifier.isNotEmpty() && candidate->createIdentifierString() == identifier)
            chosen = candidate;

    juce::AudioPluginFormatManager hosts;
    hosts.addDefaultFormats();
    juce::String error;
    auto instance = hosts.createPluginInstance (*chosen, 48000.0, 512, error);
    if (instance == nullptr)
        return 1;

    if (auto* editor = instance->createEditorIfNeeded())
    {
        editor->setTopLeftPosition (-20000, -20000);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
        delete editor;
    }

    instance.reset();
    juce::Logger::writeToLog ("The editor opened and closed:" + path);
    return 0;
}
