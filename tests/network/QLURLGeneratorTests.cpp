#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "network/QLCurlConnector.h"
#include "network/QLHTTPURLGenerator.h"
#include "network/signing/QLSignature.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "audition/stream/CurlAuditioner.h"
#include "scripting/curl/QLLuaCurlHttpTransfer.h"
#include "waveform/archiver/QLWaveformArchiver.h"

#include <httplib.h>

#include <boost/make_shared.hpp>
#include <atomic>
#include <thread>

namespace
{
/** The audition server: answers HEAD for the paths it has and serves overview files. */
struct AuditionServer
{
    AuditionServer()
    {
        server.Get (".*", [this] (const httplib::Request& request, httplib::Response& response)
        {
            heard.push_back (request.method + " " + request.target);
            if (request.path == "/files/audio/x y.qlwf")
                response.set_content (overview, "application/octet-stream");
            else if (request.path == "/files/audio/x y.wav" || request.path == "/files/Kick #1.wav")
                response.set_content ("RIFF", "audio/wav");
            else
                response.status = 404;
        });
        port = server.bind_to_any_port ("127.0.0.1");
        thread = std::thread ([this] { server.listen_after_bind(); });
        while (! server.is_running())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ~AuditionServer()
    {
        server.stop();
        thread.join();
    }

    juce::String base() const  { return "http://127.0.0.1:" + juce::String (port) + "/files/"; }

    httplib::Server server;
    std::thread thread;
    std::vector<std::string> heard;
    std::string overview;
    int port = 0;
};

struct URLGeneratorFixture : ::testing::Test
{
    URLGeneratorFixture()
    {
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        QLHTTPURLGenerator::transport() = &QLCurlConnector::send;
    }
    ~URLGeneratorFixture() override
    {
        QLHTTPURLGenerator::transport() = {};
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    void useHTTP (const juce::String& base)
    {
        app->v5Prefs.setProperty ("useS3", false, nullptr);
        app->v5Prefs.setProperty ("useHTTP", true, nullptr);
        app->v5Prefs.setProperty ("httpurl", base, nullptr);
        app->v5Prefs.setProperty ("addHTTPParams", false, nullptr);
    }

    juce::ValueTree addMapping (const char* src, const char* dest, bool regex = false, bool auditionOnly = false)
    {
        auto mappings = app->v5Prefs.getOrCreateChildWithName ("httpmappings", nullptr);
        juce::ValueTree row ("map");
        row.setProperty ("src", src, nullptr);
        row.setProperty ("dest", dest, nullptr);
        if (regex) row.setProperty ("regex", true, nullptr);
        if (auditionOnly) row.setProperty ("audition", true, nullptr);
        mappings.appendChild (row, nullptr);
        app->v5Prefs.setProperty ("useHttpMappings", true, nullptr);
        return row;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    qltest::TempFolder support;
    QLApplication::Ptr app;
    QLHTTPURLGenerator generator;
};

using QLURLGeneratorS3 = URLGeneratorFixture;

TEST_F (QLURLGeneratorS3, AuditionExtensionAndVolumesMakeTheBucketPath)
{
    auto& v5 = app->v5Prefs;
    v5.setProperty ("useS3", true, nullptr);
    v5.setProperty ("auditionext", "mp3", nullptr);
    v5.setProperty ("s3bucket", "bucket", nullptr);
    v5.setProperty ("s3accessID", "AKID", nullptr);
    auto holder = v5.getOrCreateChildWithName ("s3secret", nullptr);
    holder.appendChild (QLSignature::encodeSecureSetting ("secret", app->getShortName()), nullptr);

    const auto url = generator.makeAuditionURL ("/Volumes/Lib/a.wav", false, {}, {});
    EXPECT_TRUE (url.startsWith ("https://s3.amazonaws.com/bucket/Lib/a.mp3?X-Amz-Expires=86400&")) << url;
    EXPECT_TRUE (url.contains ("X-Amz-Credential=AKID%2F")) << url;

    // Waveform addresses ask for the overview file; a regional bucket has its own host; "#"
    // and "?" in a name stay in the path.
    v5.setProperty ("s3region", "eu-west-1", nullptr);
    EXPECT_TRUE (generator.makeAuditionURL ("/Volumes/Lib/What?.wav", false, {}, {}, true)
                     .startsWith ("https://s3-eu-west-1.amazonaws.com/bucket/Lib/What%3F.qlwf?X-Amz-"));
    EXPECT_TRUE (generator.makeAuditionURL ("/Lib/Kick #1.wav", true, {}, {}).startsWith ("https://s3-eu-west-1.amazonaws.com/bucket/Lib/Kick%20%231.wav?"));
}

using QLURLGeneratorHTTP = URLGeneratorFixture;

TEST_F (QLURLGeneratorHTTP, LogInMappingAndEscapesMakeTheAddress)
{
    useHTTP ("http://host/files/");
    app->v5Prefs.setProperty ("httpAuthenticate", true, nullptr);
    addMapping ("/Lib", "/audio");
    EXPECT_EQ (generator.makeAuditionURL ("/Lib/x y.wav", false, "ann", "p w"), "http://ann:p%20w@host/files/audio/x%20y.wav");

    // A user name cannot change host or path; "?", "#" and "%" in names stay names.
    EXPECT_EQ (generator.makeAuditionURL ("/Lib/a.wav", false, "e@vil.com/x?#:", ""), "http://e%40vil.com%2Fx%3F%23%3A@host/files/audio/a.wav");
    EXPECT_EQ (generator.makeAuditionURL ("/Other/Kick #1 100%.wav", false, {}, {}), "http://host/files/Other/Kick%20%231%20100%25.wav");
    EXPECT_EQ (generator.makeAuditionURL ("/Other/What?.wav", false, {}, {}, true), "http://host/files/Other/What%3F.qlwf");
}

TEST_F (QLURLGeneratorHTTP, OnlyTheFirstMatchingRowAppliesAndAuditionRowsSkipTransfers)
{
    useHTTP ("http://host/");
    addMapping ("/Lib", "/first", false, true);
    addMapping ("^/Lib/(.*)$", "/second/$1", true);
    addMapping ("/Lib", "/third");
    EXPECT_EQ (generator.makeAuditionURL ("/Lib/a.wav", false, {}, {}), "http://host/first/a.wav");
    EXPECT_EQ (generator.makeAuditionURL ("/Lib/a.wav", true, {}, {}), "http://host/second/a.wav");
    // A plain row replaces every occurrence.
    app->v5Prefs.getChildWithName ("httpmappings").removeAllChildren (nullptr);
    addMapping ("/Lib", "/L");
    EXPECT_EQ (generator.makeAuditionURL ("/Lib/Lib/b.wav", false, {}, {}), "http://host/L/L/b.wav");
    // A row that does not compile is skipped.
    app->v5Prefs.getChildWithName ("httpmappings").removeAllChildren (nullptr);
    addMapping ("(", "/x", true);
    EXPECT_EQ (generator.makeAuditionURL ("/Lib/b.wav", false, {}, {}), "http://host/Lib/b.wav");
}

TEST_F (QLURLGeneratorHTTP, BaseWithoutSchemeParametersAndDebugOutput)
{
    struct Boxes : QLAlertPresenter
    {
        void show (const QLAlert& alert) override  { titles.add (alert.title); }
        int ask (const QLAlert& alert) override    { titles.add (alert.title); return 1; }
        juce::StringArray titles;
    } boxes;
    QLAlertPresenter::install (&boxes);

    useHTTP ("host/files");
    qltest::LogCapture log;
    EXPECT_EQ (generator.makeAuditionURL ("/a.wav", false, {}, {}), "");
    EXPECT_TRUE (log.contains ("illegal protocol"));
    EXPECT_EQ (boxes.titles, juce::StringArray ("Illegal protocol"));
    QLAlertPresenter::install (nullptr);

    useHTTP ("");
    EXPECT_EQ (generator.makeAuditionURL ("/a.wav", false, {}, {}), "/a.wav");

    useHTTP ("http://host/");
    app->v5Prefs.setProperty ("addHTTPParams", true, nullptr);   // on by default
    app->setDefaultDatabaseName ("Main Library");
    EXPECT_EQ (generator.makeAuditionURL ("/a.wav", false, {}, {}), "http://host/a.wav?user&db=Main%20Library");

    auto holder = app->v5Prefs.getOrCreateChildWithName ("httpTokenSecret", nullptr);
    holder.appendChild (QLSignature::encodeSecureSetting ("tok en", app->getShortName()), nullptr);
    EXPECT_EQ (generator.makeAuditionURL ("/a.wav", true, "ann", {}), "http://host/a.wav?user=ann&db=Main%20Library&authtoken=tok%20en&transfer=1");

    EXPECT_EQ (QLHTTPURLGenerator::urlForDebugOutput ("http://ann:pw@host/a.wav?user=ann&authtoken=tok&transfer=1"),
               "http://host/a.wav?user=ann&authtoken=***&transfer=1");

    // A token an older version kept in the clear still goes out, and is enciphered on the way.
    holder.removeAllChildren (nullptr);
    app->v5Prefs.setProperty ("httpToken", "old", nullptr);
    EXPECT_EQ (generator.makeAuditionURL ("/a.wav", false, "ann", {}), "http://host/a.wav?user=ann&db=Main%20Library&authtoken=old");
    EXPECT_FALSE (app->v5Prefs.hasProperty ("httpToken"));
    EXPECT_EQ (QLSignature::decodeSecureSetting (holder, app->getShortName()), "old");

    app->v5Prefs.setProperty ("useHTTP", false, nullptr);
    EXPECT_EQ (generator.makeAuditionURL ("/a.wav", false, {}, {}), "");
}

TEST_F (QLURLGeneratorHTTP, VerificationAsksTheServerAndOverviewsComeFromIt)
{
    AuditionServer server;
    QLWaveformArchiver::Blocks channels;
    channels.add (boost::make_shared<juce::MemoryBlock> ("\x01\x02\x7f\x80", 4));
    const auto archived = QLWaveformArchiver::archive (channels, "/Lib/x y.wav");
    ASSERT_NE (archived, nullptr);
    server.overview.assign (static_cast<const char*> (archived->getData()), archived->getSize());

    useHTTP (server.base());
    addMapping ("/Lib", "/audio");
    const auto found = generator.makeAuditionURL ("/Lib/x y.wav", false, {}, {}, false, true);
    EXPECT_EQ (found, server.base() + "audio/x%20y.wav");
    EXPECT_EQ (generator.makeAuditionURL ("/Lib/missing.wav", false, {}, {}, false, true), "");
    EXPECT_EQ (generator.makeAuditionURL ("/Kick #1.wav", false, {}, {}, false, true), server.base() + "Kick%20%231.wav");
    ASSERT_GE (server.heard.size(), 3u);
    EXPECT_EQ (server.heard[0], "HEAD /files/audio/x%20y.wav");

    const auto blocks = generator.fetchOverviews ("/Lib/x y.wav");
    ASSERT_EQ (blocks.size(), 1);
    EXPECT_EQ (*blocks[0], *channels[0]);
    EXPECT_TRUE (generator.fetchOverviews ("/Lib/missing.wav").isEmpty());
}

/** A file server that accepts a range request only with a valid audition signature. */
struct SignedFileServer
{
    static constexpr const char* identity = "AKIDAUDITION00000000";
    static constexpr const char* secret = "auditionsecret00000000000000000000000000";

    SignedFileServer()
    {
        for (int i = 0; i < (int) CurlAuditioner::chunkSize + 5000; ++i)
            body.push_back ((char) ((i * 13) % 251));
        server.Get (".*", [this] (const httplib::Request& request, httplib::Response& response)
        {
            const auto date = juce::String (request.get_header_value ("Date"));
            const auto expected = QLSignature::signString ("GET\n\n" + date + "\nx-ql-encryption:0\nx-ql-identity:" + identity
                                                           + "\n" + juce::String (request.target), secret);
            const bool valid = date.isNotEmpty() && request.get_header_value ("x-ql-identity") == identity
                               && juce::String (request.get_header_value ("x-ql-signature")) == expected;
            ++(valid ? signedRequests : unsignedRequests);
            if (valid || ! requireSignature)
                response.set_content (body, "application/octet-stream");
            else
                response.status = 403;
        });
        port = server.bind_to_any_port ("127.0.0.1");
        thread = std::thread ([this] { server.listen_after_bind(); });
        while (! server.is_running())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ~SignedFileServer()
    {
        server.stop();
        thread.join();
    }

    httplib::Server server;
    std::thread thread;
    std::string body;
    std::atomic<bool> requireSignature { true };
    std::atomic<int> signedRequests { 0 }, unsignedRequests { 0 };
    int port = 0;
};

TEST_F (URLGeneratorFixture, StreamedAuditionsCarryTheAuditionSignature)
{
    SignedFileServer server;
    QLLuaCurlHttpTransfer::setRequestSigner (&QLSignature::auditionRequestHeaders);
    const auto url = "http://ann:pw@127.0.0.1:" + juce::String (server.port) + "/files/Kick%20%231.wav?user=ann&db=Main";

    app->v5Prefs.setProperty ("auditionAccessKeyId", SignedFileServer::identity, nullptr);
    app->v5Prefs.setProperty ("auditionSecretKey", SignedFileServer::secret, nullptr);
    {
        // Two pieces, each a request of its own with its own signature.
        CurlAuditioner stream (url, std::make_unique<QLLuaCurlHttpTransfer>());
        ASSERT_FALSE (stream.isFailed());
        juce::MemoryBlock read;
        juce::MemoryOutputStream out (read, false);
        out.writeFromInputStream (stream, -1);
        out.flush();
        EXPECT_EQ (read.getSize(), server.body.size());
        EXPECT_EQ (0, memcmp (read.getData(), server.body.data(), server.body.size()));
    }
    EXPECT_EQ (server.signedRequests.load(), 2);
    EXPECT_EQ (server.unsignedRequests.load(), 0);

    // Without the key pair the requests go unsigned, as a plain server expects.
    app->v5Prefs.removeProperty ("auditionSecretKey", nullptr);
    server.requireSignature = false;
    {
        CurlAuditioner stream (url, std::make_unique<QLLuaCurlHttpTransfer>());
        EXPECT_FALSE (stream.isFailed());
    }
    EXPECT_GE (server.unsignedRequests.load(), 1);
    QLLuaCurlHttpTransfer::setRequestSigner ({});

    EXPECT_EQ (QLSignature::requestTargetOf ("http://u:p@h:80/a%20b?x=1#frag"), "/a%20b?x=1");
    EXPECT_EQ (QLSignature::requestTargetOf ("https://h"), "/");
    EXPECT_EQ (QLSignature::requestTargetOf ("https://h?q"), "/?q");
}
}
