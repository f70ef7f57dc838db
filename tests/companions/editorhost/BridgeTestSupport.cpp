/*
 * Starts the bridge executable as a child process with its own temporary home, plays the main
 * program's end of the message channel and reads the BSON in the replies. The process object has
 * to exist first and outlive the channel end, which keeps a reference to it and uses its exit as
 * the abort condition. Replies are handed out as byte vectors, which the BSON helpers turn into
 * keys and values, with empty results for unreadable input.
 */
#include "BridgeTestSupport.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bridgetest
{
juce::File bridgeExecutable()
{
    // trim() removes a line end in the text file that would otherwise become part of the path.
    const juce::File pathFile = juce::File (qltest::testPath ("binary")).getChildFile ("editorhost-path.txt");
    return juce::File (pathFile.loadFileAsString().trim());
}

juce::File fixture (const juce::String& variant)
{
    return juce::File (qltest::testPath ("binary")).getChildFile ("fixtures/QLBridge" + variant + "VST2.so");
}

juce::File testPlugInBundle()
{
    return juce::File (qltest::testPath ("plugins")).getChildFile ("QLTestPlugIn.vst3");
}

//==============================================================================
BridgeProcess::BridgeProcess()
{
    folder.child ("tmp").createDirectory();
    folder.child ("home/.config").createDirectory();
    // This process's end of the channel looks for the channel folder in the same TMPDIR.
    ::setenv ("TMPDIR", folder.child ("tmp").getFullPathName().toRawUTF8(), 1);
}

BridgeProcess::~BridgeProcess()
{
    kill();
}

bool BridgeProcess::start (const juce::StringArray& arguments, int scanChecks)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text (*entry);
        // Inherited entries for the names set below are dropped, because with two entries of one
        // name it would be unclear which the child reads. With scanChecks at 0 its variable is
        // absent, even if the test run has it set.
        if (text.rfind ("TMPDIR=", 0) != 0 && text.rfind ("XDG_CONFIG_HOME=", 0) != 0 && text.rfind ("HOME=", 0) != 0
            && text.rfind ("QL_EDITORHOST_SCAN_CHECKS=", 0) != 0)
            environment.push_back (text);
    }
    environment.push_back ("TMPDIR=" + folder.child ("tmp").getFullPathName().toStdString());
    // JUCE finds the application-data folder as ~/.config: the run's own home holds it.
    environment.push_back ("HOME=" + folder.child ("home").getFullPathName().toStdString());
    environment.push_back ("XDG_CONFIG_HOME=" + folder.child ("home/.config").getFullPathName().toStdString());
    if (scanChecks > 0)
        environment.push_back ("QL_EDITORHOST_SCAN_CHECKS=" + std::to_string (scanChecks));

    // envp and argv hold pointers into the strings, so each is filled only once its string vector
    // is complete: a later push_back could move the strings and leave the pointers dangling.
    std::vector<char*> envp;
    for (auto& text : environment)
        envp.push_back (text.data());
    envp.push_back (nullptr);

    const auto executable = bridgeExecutable().getFullPathName().toStdString();
    std::vector<std::string> args { executable };
    for (auto& argument : arguments)
        args.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& text : args)
        argv.push_back (text.data());
    argv.push_back (nullptr);

    const auto errors = folder.child ("stderr.txt").getFullPathName().toStdString();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int result = posix_spawn (&child, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    if (result != 0)
        return false;
    processId = child;
    // -1 marks a running child, since recorded results are 0 or more; hasExited() relies on this.
    status = -1;
    return true;
}

bool BridgeProcess::hasExited()
{
    if (processId <= 0)
        return true;
    // waitpid can collect a child only once, so the stored status has to answer later calls.
    if (status.load() >= 0)
        return true;
    int raw = 0;
    if (::waitpid (processId, &raw, WNOHANG) == processId)
    {
        // An exit code of 3 is stored as 3, while an end by signal 9 becomes 128 + 9 = 137.
        status = WIFEXITED (raw) ? WEXITSTATUS (raw) : 128 + WTERMSIG (raw);
        return true;
    }
    return false;
}

// Returns -1 when the time runs out, a value that no exit code can have.
int BridgeProcess::waitForExit (double seconds)
{
    if (! qltest::waitUntilHoldingMessages ([this] { return hasExited(); }, seconds))
        return -1;
    return status.load();
}

void BridgeProcess::kill()
{
    if (processId > 0 && ! hasExited())
    {
        ::kill (processId, SIGKILL);
        // The blocking wait collects the child so that no zombie stays behind. A child that had
        // already ended keeps its own status, which hasExited() has stored.
        int raw = 0;
        ::waitpid (processId, &raw, 0);
        status = 128 + SIGKILL;
    }
}

juce::File BridgeProcess::logFile() const
{
    return folder.child ("home/.config/Quillon/plugins.txt");
}

//==============================================================================
MainEnd::MainEnd (BridgeProcess& b, juce::String versionToAnswer, BeforeVersionReply before)
    : bridge (b), version (std::move (versionToAnswer)), beforeVersionReply (std::move (before)),
      connection (std::make_unique<SHMMessageConnection> (false, "QLPlugIn", 120))
{
    // The callbacks are set before the pump thread starts, as it may call them at once.
    // beforeVersionReply runs ahead of the answer, so a test can act while the bridge still waits
    // for its version.
    connection->onReceive = [this] (SHMMessageConnection* c, SHMMessage* message)
    {
        if (message->type == 1)
        {
            connectPayload = (int) message->payload.size();
            ++connectRequests;
            if (beforeVersionReply)
                beforeVersionReply (*c);
            plugin::proto::CurrentVersionResponse reply;
            reply.set_version (version.toStdString());
            const auto bytes = reply.SerializeAsString();
            c->reply (message->messageId, bytes.data(), (int) bytes.size());
        }
        return message;
    };
    connection->isAbortRequested = [this] (SHMMessageConnection*) { return bridge.hasExited(); };
    pump = std::thread ([this]
    {
        while (! stopPump && ! connection->run())
            connection->wait();
    });
}

MainEnd::~MainEnd()
{
    close();
}

void MainEnd::close()
{
    // The thread uses the connection until it sees the flag, so it is joined before the connection
    // is released. Calling this again is harmless, which lets the destructor follow an explicit
    // close().
    stopPump = true;
    if (pump.joinable())
        pump.join();
    connection.reset();
}

std::optional<std::vector<uint8_t>> MainEnd::request (int type, const void* payload, int size)
{
    if (connection == nullptr)
        return std::nullopt;
    // A failed send gives no value, while an empty vector is a real reply without a payload.
    std::vector<uint8_t> reply;
    if (connection->sendMessage (type, payload, size, nullptr, 0, nullptr, nullptr, 0, &reply) < 0)
        return std::nullopt;
    return reply;
}

std::optional<std::vector<uint8_t>> MainEnd::replyTo (int messageId, double seconds)
{
    std::optional<std::vector<uint8_t>> reply;
    qltest::waitUntilHoldingMessages ([&]
    {
        SHMMessage* received = nullptr;
        const bool failed = connection == nullptr || connection->run (messageId, &received);
        if (received != nullptr)
        {
            // The payload is copied first, because the message must not be read after recycle().
            reply = received->payload;
            connection->recycle (received);
        }
        return reply.has_value() || failed || bridge.hasExited();
    }, seconds);
    return reply;
}

std::optional<std::vector<uint8_t>> MainEnd::request (int type, const QLPlugInMessages::Block& payload)
{
    return payload != nullptr ? request (type, payload->getData(), (int) payload->getSize()) : request (type);
}

std::optional<std::vector<uint8_t>> MainEnd::openPlugIn (const juce::String& path, int format)
{
    return request (2, QLPlugInMessages::openPlugInRequest (path, format));
}

void MainEnd::notify (int type)
{
    if (connection != nullptr)
        connection->sendMessage (type, nullptr, 0);
}

//==============================================================================
std::vector<std::string> bsonKeys (const std::vector<uint8_t>& document)
{
    std::vector<std::string> keys;
    bson_t bson;
    bson_iter_t iter;
    // The document is read in place, without a copy. Empty and malformed input both give an empty
    // list, the same as a document without keys.
    if (document.empty() || ! bson_init_static (&bson, document.data(), document.size()) || ! bson_iter_init (&iter, &bson))
        return keys;
    while (bson_iter_next (&iter))
        keys.push_back (bson_iter_key (&iter));
    return keys;
}

std::map<std::string, BsonValue> bsonDescription (const std::vector<uint8_t>& document, const std::string& key)
{
    std::map<std::string, BsonValue> values;
    bson_t bson;
    bson_iter_t iter, child;
    // The order of these checks matters: the key must be found and hold a document before the
    // child iterator can step into it.
    if (document.empty() || ! bson_init_static (&bson, document.data(), document.size())
        || ! bson_iter_init_find (&iter, &bson, key.c_str()) || ! BSON_ITER_HOLDS_DOCUMENT (&iter)
        || ! bson_iter_recurse (&iter, &child))
        return values;

    while (bson_iter_next (&child))
    {
        BsonValue value { bson_iter_type (&child), {} };
        switch (value.type)
        {
            case BSON_TYPE_UTF8:      value.text = juce::String::fromUTF8 (bson_iter_utf8 (&child, nullptr)); break;
            case BSON_TYPE_INT64:     value.text = juce::String (bson_iter_int64 (&child)); break;
            case BSON_TYPE_INT32:     value.text = juce::String (bson_iter_int32 (&child)); break;
            // BSON dates count milliseconds and the text holds whole seconds, so 1700000000123
            // becomes 1700000000.
            case BSON_TYPE_DATE_TIME: value.text = juce::String (bson_iter_date_time (&child) / 1000); break;
            default: break;
        }
        values[bson_iter_key (&child)] = value;
    }
    return values;
}

std::vector<uint8_t> descriptionsOf (const std::vector<uint8_t>& reply)
{
    // A reply without descriptions becomes an empty vector, which bsonKeys() and bsonDescription()
    // accept. The bytes are copied, so the result outlives the block.
    const auto block = QLPlugInMessages::descriptionsOfReply (reply.data(), reply.size());
    if (! block.has_value())
        return {};
    const auto* bytes = static_cast<const uint8_t*> (block->getData());
    return { bytes, bytes + block->getSize() };
}
}
