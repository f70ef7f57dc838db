// Times the directory daemon client's receive path on a 1 MB `userdetails` message fed in
// 4096-byte reads beside the same message in one piece (the search for "</message>" must stay
// linear), and the HTTP command server's requests per second of /command/play, /ucs and /meta
// with 1,000 selected records, beside JSON::toString of the same records alone.
//
//   bench_daemon [rounds = 20] [requests = 2000]

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/QLBlockingHTTPServer.h"
#include "network/QLHTTPCommandDelegate.h"
#include "network/daemon/QLDaemonHQ.h"

#include <httplib.h>

#include <boost/make_shared.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
double benchSeconds (const std::function<void()>& work)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    work();
    return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
}

std::string userDetailsMessage()
{
    juce::String plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Name</key><string>";
    plist << juce::String::repeatedString ("abcdefghij", 76800) << "</string></dict></plist>";
    const auto payload = juce::Base64::toBase64 (plist.toRawUTF8(), plist.getNumBytesAsUTF8());
    return ("<message><userdetails>" + payload + "</userdetails></message>").toStdString();
}

/** Requests per second of one path from a worker while this (message) thread runs the loop. */
double requestsPerSecond (int port, const char* path, int count)
{
    std::atomic<bool> done { false };
    std::atomic<int> failures { 0 };
    double seconds = 0;
    std::thread worker ([&]
    {
        httplib::Client client ("127.0.0.1", port);
        client.set_keep_alive (true);
        seconds = benchSeconds ([&]
        {
            for (int i = 0; i < count; ++i)
            {
                auto reply = client.Get (path);
                if (! reply || reply->status != 200)
                    ++failures;
            }
        });
        done = true;
    });

    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    worker.join();

    if (failures > 0)
        std::printf ("  (%d failed requests on %s)\n", failures.load(), path);
    return count / seconds;
}
}

int main (int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi (argv[1]) : 20;
    const int requests = argc > 2 ? std::atoi (argv[2]) : 2000;
    juce::ScopedJuceInitialiser_GUI gui;

    // The daemon client's receive path.
    const auto message = userDetailsMessage();
    std::printf ("daemon client, userdetails message of %.2f MB, %d rounds\n", message.size() / 1048576.0, rounds);
    for (const size_t piece : { message.size(), (size_t) 4096 })
    {
        std::atomic<int> received { 0 };
        const auto seconds = benchSeconds ([&]
        {
            for (int r = 0; r < rounds; ++r)
            {
                QLDaemonHQ client;
                auto connection = client.userDetailsReceived.connect ([&received] (boost::shared_ptr<QLCFDictionary>) { ++received; });
                for (size_t at = 0; at < message.size(); at += piece)
                    client.receive (message.data() + at, std::min (piece, message.size() - at));
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            }
        });
        std::printf ("  %s: %.1f ms per message, %.1f MB/s (%d decoded)\n",
                     piece == message.size() ? "one piece      " : "4096-byte reads", seconds * 1000.0 / rounds,
                     rounds * message.size() / 1048576.0 / seconds, received.load());
    }

    // The command server over a throwaway support folder.
    auto support = juce::File::createTempFile ("bench-daemon");
    support.createDirectory();
    QLApplication::setSupportFolderOverride (support);
    support.getChildFile ("UCS").createDirectory();
    support.getChildFile ("UCS/ucscat.html").replaceWithText ("<ul>%DATA%</ul>");
    juce::ValueTree categories ("tag");
    for (int i = 1; i <= 80; ++i)
    {
        juce::ValueTree category ("tag");
        category.setProperty ("name", "CAT" + juce::String (i), nullptr);
        for (int j = 1; j <= 8; ++j)
        {
            juce::ValueTree sub ("tag");
            sub.setProperty ("name", "SUB" + juce::String (j), nullptr);
            category.appendChild (sub, nullptr);
        }
        categories.appendChild (category, nullptr);
    }
    QLHTTPCommandDelegate::hooks().categoryTree = [categories] { return categories; };

    auto records = boost::make_shared<QLCFArray>();
    for (int i = 0; i < 1000; ++i)
    {
        QLCFDictionary record;
        record.setInt (i, "RecID");
        record.setString ("Sound " + juce::String (i) + ".wav", "Filename");
        record.setString ("/Volumes/SFX/Library/Sound " + juce::String (i) + ".wav", "FilePath");
        record.setString ("A door slams shut in a long concrete corridor, with a tail", "Description");
        record.setString ("DOORS", "Category");
        record.setString ("WOOD", "SubCategory");
        record.setString ("internal", "_FilePathHash");
        for (int f = 0; f < 12; ++f)
            record.setString ("value " + juce::String (f), "Field" + juce::String (f));
        records->append (record);
    }
    QLHTTPCommandDelegate::hooks().collectSelectedRecords = [records] { return records; };

    const auto jsonSeconds = benchSeconds ([&]
    {
        for (int i = 0; i < 50; ++i)
            juce::JSON::toString (QLHTTPCommandDelegate::recordToJson (records), false);
    });

    auto app = QLApplication::getInstance();
    app->v5Prefs.setProperty ("httpserver", true, nullptr);
    {
        QLBlockingHTTPServerImpl server (0);
        while (! server.isListening())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        std::printf ("command server, %d requests each over one keep-alive connection\n", requests);
        std::printf ("  /command/play: %.0f requests/s\n", requestsPerSecond (server.getPort(), "/command/play", requests));
        std::printf ("  /ucs (80 categories): %.0f requests/s\n", requestsPerSecond (server.getPort(), "/ucs", requests));
        std::printf ("  /meta (1,000 records): %.1f requests/s\n", requestsPerSecond (server.getPort(), "/meta", requests / 20));
        std::printf ("  recordToJson + JSON::toString of the same 1,000 records alone: %.1f per second\n", 50 / jsonSeconds);
    }
    app->v5Prefs.setProperty ("httpserver", false, nullptr);
    QLHTTPCommandDelegate::hooks() = {};
    app = nullptr;
    support.deleteRecursively();
    return 0;
}
