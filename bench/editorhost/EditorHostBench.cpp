// Scanning plug-in files through the plug-in bridge against examining them in this process.
// Copies the Debian VST 2 plug-ins of /usr/lib/vst into a temporary folder until there are 200
// files, starts editorhost64 (beside the main program in this build) on a channel of its own
// folder, and prints the bridge's start-to-connected time, then the time per file of a scan
// through the bridge (openPlugIn and its reply) and of findAllTypesForFile here, and their ratio.
//
//   bench_editorhost [files] [plug-in folder]
//       files: how many copies to scan (default 200); folder: where the plug-ins are (/usr/lib/vst)

#include "foundation/shm/SHMMessageConnection.h"
#include "platform/text/QLUTF8Text.h"
#include "protocol/editorhost/QLPlugInMessages.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    struct Quiet : public juce::Logger { void logMessage (const juce::String&) override {} } quiet;
    juce::Logger::setCurrentLogger (&quiet);

    const int count = argc > 1 ? juce::jmax (1, std::atoi (argv[1])) : 200;
    const juce::File source (QLUTF8Text::toString (argc > 2 ? argv[2] : "/usr/lib/vst"));
    const auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto bridge = exe.getParentDirectory().getChildFile ("../../src/app/editorhost64");

    juce::Array<juce::File> originals;
    for (const auto& entry : juce::RangedDirectoryIterator (source, false, "*.so", juce::File::findFiles))
        originals.add (entry.getFile());
    if (originals.isEmpty() || ! bridge.existsAsFile())
    {
        std::printf ("need plug-ins in %s and %s\n", source.getFullPathName().toRawUTF8(), bridge.getFullPathName().toRawUTF8());
        juce::Logger::setCurrentLogger (nullptr);
        return 1;
    }

    const auto folder = juce::File::createTempFile ("editorhost-bench");
    folder.createDirectory();
    juce::Array<juce::File> files;
    for (int i = 0; i < count; ++i)
    {
        const auto& original = originals[i % originals.size()];
        auto copy = folder.getChildFile ("plugins").getChildFile (juce::String (i) + "-" + original.getFileName());
        copy.getParentDirectory().createDirectory();
        original.copyFileTo (copy);
        files.add (copy);
    }

    // The channel and the bridge's log live in the bench's folder.
    const auto tmp = folder.getChildFile ("tmp"), config = folder.getChildFile ("config");
    tmp.createDirectory();
    config.createDirectory();
    ::setenv ("TMPDIR", tmp.getFullPathName().toRawUTF8(), 1);

    std::atomic<bool> connected { false };
    SHMMessageConnection channel (false, "QLPlugIn", 120);
    channel.onReceive = [&] (SHMMessageConnection* c, SHMMessage* message)
    {
        if (message->type == 1)
        {
            const auto reply = QLPlugInMessages::versionReply();
            c->reply (message->messageId, reply->getData(), (int) reply->getSize());
            connected = true;
        }
        return message;
    };
    std::atomic<bool> stop { false };
    std::thread pump ([&] { while (! stop && ! channel.run()) channel.wait(); });

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::string (*entry).rfind ("XDG_CONFIG_HOME=", 0) != 0 && std::string (*entry).rfind ("HOME=", 0) != 0)
            environment.push_back (*entry);
    environment.push_back ("HOME=" + config.getFullPathName().toStdString());
    environment.push_back ("XDG_CONFIG_HOME=" + config.getChildFile (".config").getFullPathName().toStdString());
    std::vector<char*> envp;
    for (auto& text : environment)
        envp.push_back (text.data());
    envp.push_back (nullptr);
    std::string path = bridge.getFullPathName().toStdString();
    char* args[] = { path.data(), nullptr };

    const auto started = std::chrono::steady_clock::now();
    pid_t child = -1;
    if (posix_spawn (&child, path.c_str(), nullptr, nullptr, args, envp.data()) != 0)
        return 1;
    while (! connected && secondsSince (started) < 30.0)
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    // The bridge counts as connected once it has had the version reply; it sends nothing after,
    // so the first scan's reply is what shows it serving.
    const double connectSeconds = secondsSince (started);

    int found = 0;
    const auto bridgeStart = std::chrono::steady_clock::now();
    for (const auto& file : files)
    {
        const auto request = QLPlugInMessages::openPlugInRequest (file.getFullPathName());
        std::vector<uint8_t> reply;
        channel.sendMessage (2, request->getData(), (int) request->getSize(), nullptr, 0, nullptr, nullptr, 0, &reply);
        found += QLPlugInMessages::descriptionsOfReply (reply.data(), reply.size()).has_value() ? 1 : 0;
    }
    const double bridgeSeconds = secondsSince (bridgeStart);

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::AudioPluginFormat* vst = nullptr;
    for (auto* format : formats.getFormats())
        if (format->getName() == "VST")
            vst = format;
    int foundHere = 0;
    const auto hereStart = std::chrono::steady_clock::now();
    for (const auto& file : files)
    {
        juce::OwnedArray<juce::PluginDescription> results;
        vst->findAllTypesForFile (results, file.getFullPathName());
        foundHere += results.isEmpty() ? 0 : 1;
    }
    const double hereSeconds = secondsSince (hereStart);

    channel.sendMessage (3, nullptr, 0);
    int status = 0;
    ::waitpid (child, &status, 0);
    stop = true;
    pump.join();
    folder.deleteRecursively();

    std::printf ("bridge start to connected: %.1f ms\n", connectSeconds * 1000.0);
    std::printf ("%d files (%d copies of %d plug-ins)\n", count, count, originals.size());
    std::printf ("through the bridge: %8.2f ms per file (%d with descriptions)\n", bridgeSeconds * 1000.0 / count, found);
    std::printf ("in this process:    %8.2f ms per file (%d with descriptions)\n", hereSeconds * 1000.0 / count, foundHere);
    std::printf ("ratio bridge / in-process: %.2f\n", hereSeconds > 0.0 ? bridgeSeconds / hereSeconds : 0.0);
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
