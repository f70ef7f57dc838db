/*
 * Runs the Pro Tools, Pyramix and Magix spotters against fake hosts: a relay window, a served
 * command pipe and a plain Unix pipe. Each fake keeps what it receives, so the tests can check the
 * exact bytes as well as the spotter's result. Pyramix talks both ways: building a spotter sends a
 * hello on the command pipe, the fake answers on the program's own answer pipe, and that answer
 * may change the sample rate and transfer folder in the preferences. A fake must therefore be
 * running before its spotter is built.
 */
#include "SpottingTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "spotting/connectors/QLMagixSpot.h"
#include "spotting/connectors/QLPtSpot.h"
#include "spotting/connectors/QLPyramix.h"
#include "spotting/connectors/QLPyramixPipes.h"

#include <fcntl.h>
#include <unistd.h>

namespace
{
using FakeRelay = spottest::FakeProTools;

/** Pyramix's command pipe on a test thread: keeps each payload, answers status 0 and, for the
    hello, sends the given answer on the program's answer pipe. */
class FakePyramix
{
public:
    // The owner is set before Start, because OnMessage uses it from the first message on. With an
    // empty answer the hello is still recorded and gets status 0, but nothing is sent back.
    explicit FakePyramix (std::vector<std::uint8_t> helloAnswer = {}) : hello (std::move (helloAnswer))
    {
        server.owner = this;
        server.Start (CPyramix2ExternalDBInterchange::commandPipeName);
    }

    std::vector<std::vector<std::uint8_t>> payloads() const  { const std::lock_guard<std::mutex> held (lock); return seen; }

    // Builds the answer in little-endian order: total size at 0, message code 2 at 4, the 64-bit
    // rate at 8, then the folder as UTF-16 from 16 with a two-byte terminator. For "/media/x" that
    // is 16 + 16 + 2 = 34 bytes. A sizeAdjust of 4 makes the size field claim 38 while the message
    // stays at 34.
    static std::vector<std::uint8_t> helloAnswer (std::int64_t rate, const juce::String& folder, int sizeAdjust = 0)
    {
        std::vector<std::uint8_t> bytes (16, 0);
        for (auto c : folder)
        {
            bytes.push_back ((std::uint8_t) ((int) c & 0xff));
            bytes.push_back ((std::uint8_t) ((int) c >> 8));
        }
        bytes.push_back (0);
        bytes.push_back (0);
        const auto size = (std::uint32_t) ((int) bytes.size() + sizeAdjust);
        for (int i = 0; i < 4; ++i)
        {
            bytes[(size_t) i] = (std::uint8_t) (size >> (8 * i));
            bytes[(size_t) (4 + i)] = (std::uint8_t) (2u >> (8 * i));
        }
        for (int i = 0; i < 8; ++i)
            bytes[(size_t) (8 + i)] = (std::uint8_t) ((std::uint64_t) rate >> (8 * i));
        return bytes;
    }

private:
    struct Server : public CMTPipeServer
    {
        FakePyramix* owner = nullptr;
        // Cleanup is called while the object is still a Server. Once the base destructor runs, the
        // OnMessage override is already gone.
        ~Server() override { Cleanup(); }
        std::uint32_t OnMessage (std::unique_ptr<CPipeMessage> message) override
        {
            {
                const std::lock_guard<std::mutex> held (owner->lock);
                owner->seen.push_back (message->bytes);
            }
            // The size is tested first, because the message code fills bytes 4 to 7. Code 1 is the
            // hello; other messages are only recorded.
            if (message->size() >= 8 && qlsock::getU32 (message->data() + 4) == 1 && ! owner->hello.empty())
            {
                // The answer goes out before this function returns the hello's status. The
                // spotter's constructor has thus been answered by the time its hello completes,
                // and tests can read the preferences straight after building it. The lock is
                // already released, so payloads() is not held up meanwhile.
                CMTPipeClient answerPipe;
                if (answerPipe.Connect ("\\\\.\\pipe\\" + juce::String (CPyramix2ExternalDBInterchange::answerPipeName)))
                    answerPipe.Transact (owner->hello.data(), (std::uint32_t) owner->hello.size());
            }
            return 0;
        }
    };

    std::vector<std::uint8_t> hello;
    mutable std::mutex lock;
    std::vector<std::vector<std::uint8_t>> seen;
    // Declared last, so it is destroyed first: OnMessage uses the lock, the list and the answer
    // above.
    Server server;
};

std::uint32_t hostU32 (const std::vector<std::uint8_t>& bytes, size_t offset)  { return qlsock::getU32 (bytes.data() + offset); }

juce::String hostUtf16At (const std::vector<std::uint8_t>& bytes, size_t offset)
{
    juce::String text;
    // Reads little-endian units up to a zero unit or the end of the bytes; a single odd byte at
    // the end is ignored.
    for (size_t i = offset; i + 1 < bytes.size(); i += 2)
    {
        const int unit = bytes[i] | (bytes[i + 1] << 8);
        if (unit == 0)
            break;
        text += juce::String::charToString ((juce::juce_wchar) unit);
    }
    return text;
}

struct HostConnectorTest : public ::testing::Test
{
    spottest::SpottingEnvironment environment;
    qltest::LogCapture log;

    // The interval is static and outlives the test, so TearDown has to put 1000 back.
    HostConnectorTest()  { CPyramix2ExternalDBInterchange::pollIntervalMs = 20; }

    juce::File sound (const juce::String& name = "a.wav", int frames = 480000)
    {
        auto file = environment.folder.child (name);
        EXPECT_TRUE (qltest::writeSineWav (file, frames));
        return file;
    }

    void TearDown() override
    {
        PyramixPipeImpl::shutdown();
        CPyramix2ExternalDBInterchange::pollIntervalMs = 1000;
    }
};

//==============================================================================
TEST_F (HostConnectorTest, ProToolsSpotsSendTheRelayRequestAndItsAnswerDecidesTheResult)
{
    QLPtSpot spotter;
    spotter.setSourceFile (sound());
    // The result is the low byte of the region spotter's code: -1 for no relay window becomes 255,
    // and -2 for a refusal becomes 254.
    EXPECT_EQ (spotter.spot ("Door Slam", 0, 480000, 0, 2, 480000), 255);

    {
        FakeRelay relay (1);
        EXPECT_EQ (spotter.spot ("Door Slam", 0, 480000, 0, 2, 480000), 0);
        EXPECT_EQ (spotter.spot ("Door Slam", 100, 200, -1, 0, 0), 0);
        const auto requests = relay.requests();
        ASSERT_EQ (requests.size(), 2u);
        EXPECT_EQ (requests[0].tag, 0x584D4C52u);
        const std::vector<std::string> messages { requests[0].bytes, requests[1].bytes };

        const auto path = spotter.getSourceFile().getFullPathName();
        const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<request>\n    <action>spotRegion</action>\n"
            "    <file>" + path.toStdString() + "</file>\n    <trackNum>-99</trackNum>\n    <frameFormat>0</frameFormat>\n"
            "    <trackOffset>2</trackOffset>\n    <sampleLoc>480000</sampleLoc>\n    <stream>1</stream>\n    <region>\n"
            "        <start>0</start>\n        <stop>480000</stop>\n        <name>Door Slam</name>\n    </region>\n"
            "</request>\n";
        // The message includes its closing NUL. It is appended as a character, since a plain C
        // string comparison would not see it.
        EXPECT_EQ (messages[0], expected + '\0');
        EXPECT_NE (messages[1].find ("<stream>0</stream>"), std::string::npos);
    }

    {
        FakeRelay refusing (0);
        EXPECT_EQ (spotter.spot ("Door Slam", 0, 10, 0, 0, 0), 254);
    }

    QLPtSpot missing;
    EXPECT_EQ (missing.spot ("x", 0, 10, 0, 0, 0), 1);
}

TEST_F (HostConnectorTest, ProToolsIsBroughtForwardOnlyWhileItsRelayWindowExists)
{
    const auto main = QLHostWindows::declareWindow ("DigiAppWndClass", "Pro Tools");
    QLPtSpot spotter;
    spotter.activate();
    // The main window alone is not enough. Activation waits for the relay window, and then brings
    // forward the main window, not the relay.
    EXPECT_TRUE (QLHostWindows::getRecordedActivations().empty());
    EXPECT_FALSE (log.contains ("no valid HWND"));

    FakeRelay relay (1);
    spotter.activate();
    EXPECT_EQ (QLHostWindows::getRecordedActivations(), std::vector<std::uintptr_t> ({ main }));

    QLAvid avid;
    EXPECT_EQ (avid.spot ("x", 0, 10, 0, 0, 0), -1);
    EXPECT_FALSE (avid.canSpot());
}

//==============================================================================
TEST_F (HostConnectorTest, PyramixRecordsHaveTheirFixedLayouts)
{
    const auto spot = PyramixPipeImpl::spotPayload ("/sounds/a.wav", "a", 0, 44100);
    // The two text fields take 512 UTF-16 units each: 8 + 1024 = 1032 for the name and 1032 + 1024
    // = 2056 for the start. The stop follows at 2064, and 16 zero bytes from 2072 complete the
    // 2088.
    ASSERT_EQ (spot.size(), 2088u);
    EXPECT_EQ (hostU32 (spot, 0), 2088u);
    EXPECT_EQ (hostU32 (spot, 4), 3u);
    EXPECT_EQ (hostUtf16At (spot, 8), "/sounds/a.wav");
    EXPECT_EQ (hostUtf16At (spot, 1032), "a");
    EXPECT_EQ (hostU32 (spot, 2056), 0u);
    EXPECT_EQ (hostU32 (spot, 2064), 44100u);
    EXPECT_EQ (std::vector<std::uint8_t> (spot.begin() + 2072, spot.end()), std::vector<std::uint8_t> (16, 0));

    const auto hello = CPyramix2ExternalDBInterchange::helloPayload (juce::String::repeatedString ("h", 600));
    ASSERT_EQ (hello.size(), 1032u);
    // The hello cuts a long text to 511 characters plus NUL, while a spot record with a long text
    // is refused.
    EXPECT_EQ (hostUtf16At (hello, 8).length(), 511);

    // 512 characters do not fit with the NUL: refused, never cut.
    EXPECT_TRUE (PyramixPipeImpl::spotPayload (juce::String::repeatedString ("p", 512), "a", 0, 1).empty());
    EXPECT_FALSE (PyramixPipeImpl::spotPayload (juce::String::repeatedString ("p", 511), "a", 0, 1).empty());
}

TEST_F (HostConnectorTest, APyramixBatchIsOneTransactionAroundItsSpots)
{
    FakePyramix pyramix;
    QLPyramix spotter;
    spotter.setSourceFile (sound());
    // The argument appears in the begin command raised by one: 1 is sent as 2 here, and 0 as 1 at
    // the end of the test.
    spotter.beginSpotting (1);
    EXPECT_EQ (spotter.spot ("a", 0, 44100, 0, 0, 0), 0);
    spotter.endSpotting (false);

    const auto payloads = pyramix.payloads();
    ASSERT_EQ (payloads.size(), 4u);  // hello, begin, spot, end
    EXPECT_EQ (hostU32 (payloads[0], 4), 1u);
    EXPECT_EQ (payloads[1], PyramixPipeImpl::commandPayload (5, 2));
    EXPECT_EQ (hostU32 (payloads[2], 4), 3u);
    EXPECT_EQ (hostUtf16At (payloads[2], 8), spotter.getSourceFile().getFullPathName());
    EXPECT_EQ (payloads[3], PyramixPipeImpl::commandPayload (6, 1));
    EXPECT_TRUE (QLHostWindows::getRecordedActivations().empty());

    spotter.beginSpotting (0);
    EXPECT_EQ (pyramix.payloads().back(), PyramixPipeImpl::commandPayload (5, 1));
}

TEST_F (HostConnectorTest, APyramixSpotWithATooLongNameSendsNothing)
{
    FakePyramix pyramix;
    QLPyramix spotter;
    spotter.setSourceFile (sound());
    EXPECT_EQ (spotter.spot (juce::String::repeatedString ("n", 512), 0, 10, 0, 0, 0), -1);
    // The one payload is the hello from the constructor.
    EXPECT_EQ (pyramix.payloads().size(), 1u);
    EXPECT_TRUE (log.contains ("longer than 511 characters"));

    // Without a file, nothing is sent either.
    QLPyramix fileless;
    EXPECT_EQ (fileless.spot ("a", 0, 10, 0, 0, 0), -1);
}

TEST_F (HostConnectorTest, APyramixHelloAnswerSetsTheProjectRateAndAnExistingFolder)
{
    // The preferences model lives while a reference is held.
    auto application = QLApplication::getInstance();
    // A ValueTree copy shares its data with the original, so values set here reach the program and
    // its changes can be read back here.
    auto prefs = application->valuePrefs;
    prefs.setProperty ("sampleRate", 48000, nullptr);
    prefs.setProperty ("xferPath", "/unchanged", nullptr);
    const auto media = environment.folder.child ("Media Files");
    media.createDirectory();

    {
        FakePyramix pyramix (FakePyramix::helloAnswer (96000, media.getFullPathName()));
        QLPyramix spotter;
        EXPECT_EQ (spotter.getSampleRate(), 96000.0f);
        EXPECT_EQ (prefs["sampleRate"].toString(), "96000");
        EXPECT_EQ (prefs["xferPath"].toString(), media.getFullPathName());
    }

    struct Case { std::vector<std::uint8_t> answer; const char* what; const char* rate; };
    // Cut to 12 bytes, which ends inside the 64-bit rate, while the size field still says 18.
    auto shortAnswer = FakePyramix::helloAnswer (96000, "");
    shortAnswer.resize (12);
    prefs.setProperty ("xferPath", "/unchanged", nullptr);
    // A missing folder costs only the folder: the rate of 96000 is still taken. The other answers
    // are refused whole. The one with the wrong size names the existing folder, so an unchanged
    // path there shows that the refusal covers the folder too.
    const Case cases[] = {
        { FakePyramix::helloAnswer (96000, environment.folder.child ("missing").getFullPathName()), "missing folder", "96000" },
        { FakePyramix::helloAnswer (0, "/nowhere"), "zero rate", "48000" },
        { FakePyramix::helloAnswer (-44100, "/nowhere"), "negative rate", "48000" },
        { FakePyramix::helloAnswer (96000, media.getFullPathName(), 4), "size field longer than the message", "48000" },
        { shortAnswer, "short", "48000" },
    };
    for (const auto& c : cases)
    {
        // Put back for each case, because the first one leaves 96000 behind.
        prefs.setProperty ("sampleRate", 48000, nullptr);
        FakePyramix pyramix (c.answer);
        QLPyramix spotter;
        EXPECT_EQ (prefs["sampleRate"].toString(), juce::String (c.rate)) << c.what;
        EXPECT_EQ (prefs["xferPath"].toString(), "/unchanged") << c.what;
    }
}

TEST_F (HostConnectorTest, PyramixHelloAnswersAreReadWithinTheirOwnBytes)
{
    PyramixHelloAnswer answer;
    auto bytes = FakePyramix::helloAnswer (48000, "/media/x");
    ASSERT_TRUE (PyramixHelloAnswer::parse (bytes.data(), bytes.size(), answer));
    EXPECT_EQ (answer.sampleRate, 48000);
    EXPECT_EQ (answer.folder, "/media/x");

    // No terminator: the folder ends with the message.
    bytes.resize (bytes.size() - 2);
    // Dropping the terminator takes the message from 34 to 32 bytes. The size field must follow,
    // or the answer would be refused for claiming more than it holds. Patching one byte is enough
    // below 256.
    bytes[0] = (std::uint8_t) bytes.size();
    ASSERT_TRUE (PyramixHelloAnswer::parse (bytes.data(), bytes.size(), answer));
    EXPECT_EQ (answer.folder, "/media/x");

    auto other = bytes;
    other[4] = 3;
    EXPECT_FALSE (PyramixHelloAnswer::parse (other.data(), other.size(), answer));
    EXPECT_FALSE (PyramixHelloAnswer::parse (bytes.data(), 15, answer));
}

TEST_F (HostConnectorTest, PyramixPipesFailForOtherComputersAndUnservedPipes)
{
    CMTPipeClient client;
    // Another computer's name fails with its own error code. A dot means this computer, where
    // nobody serves the pipe yet; further down, the computer's own name is accepted as local too.
    EXPECT_FALSE (client.Connect (CPyramix2ExternalDBInterchange::commandPipePath ("studio-b")));
    EXPECT_EQ (client.GetLastError(), pyramixpipes::ERROR_BAD_NETPATH_CODE);
    EXPECT_FALSE (client.Connect (CPyramix2ExternalDBInterchange::commandPipePath (".")));
    EXPECT_EQ (client.GetLastError(), pyramixpipes::ERROR_FILE_NOT_FOUND_CODE);
    EXPECT_EQ (client.Transact ("x", 1), pyramixpipes::E_FAIL_CODE);

    FakePyramix pyramix;
    ASSERT_TRUE (client.Connect (CPyramix2ExternalDBInterchange::commandPipePath (juce::SystemStats::getComputerName())));
    EXPECT_EQ (client.Transact ("x", 0), pyramixpipes::E_FAIL_CODE);
    const auto command = PyramixPipeImpl::commandPayload (6, 1);
    EXPECT_EQ (client.Transact (command.data(), 12), 0u);
}

//==============================================================================
TEST_F (HostConnectorTest, AMagixSpotDocumentPlacesTheRegionInSeconds)
{
    auto xml = juce::parseXML (QLMagixSpot::spotDocument ("/s/a.wav", "a", 24000, 96000, 480000, 48000.0));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "IACAPI");
    EXPECT_EQ (xml->getIntAttribute ("version"), 1);
    auto* item = xml->getChildByName ("spotcommand")->getChildByName ("spotitem");
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->getChildByName ("file_path")->getAllSubText(), "/s/a.wav");
    EXPECT_EQ (item->getChildByName ("region_name")->getAllSubText(), "a");
    auto* attributes = item->getChildByName ("spot_attributes");
    EXPECT_DOUBLE_EQ (attributes->getDoubleAttribute ("start_in_secs"), 0.5);
    EXPECT_DOUBLE_EQ (attributes->getDoubleAttribute ("end_in_secs"), 2.0);
    EXPECT_TRUE (QLMagixSpot::spotDocument ("/s/a.wav", "a", 0, 1, 2, 1.0).startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
}

TEST_F (HostConnectorTest, AMagixSpotNeedsAnOpenPairAndWritesTheWholeDocument)
{
    QLMagixSpot spotter;
    spotter.setSourceFile (sound());
    // Without an open pair the spot fails, but the document has still been written to the log.
    EXPECT_EQ (spotter.spot ("a", 24000, 96000, 0, 0, 0), -1);
    EXPECT_TRUE (log.contains ("<IACAPI"));
    EXPECT_TRUE (log.contains ("Spotting failed"));

    auto pair = QLMagixSpot::getShared();
    ASSERT_NE (pair, nullptr);
    pair->first = -1;
    EXPECT_EQ (spotter.spot ("a", 24000, 96000, 0, 0, 0), -1);

    // A pipe that takes 4096 bytes at a time: the document is written in pieces until whole.
    int fds[2];
    // Both ends start non-blocking and the write end is then made blocking again. Writes wait for
    // room in the 4096-byte pipe, while the reader gets a negative result when the pipe is empty
    // and tries again after 2 ms.
    ASSERT_EQ (::pipe2 (fds, O_NONBLOCK), 0);
    ::fcntl (fds[1], F_SETFL, 0);
    ::fcntl (fds[1], F_SETPIPE_SZ, 4096);
    pair->first = fds[1];
    std::string read;
    // The reader has to run before the spot: the name alone has 9000 characters, so a blocking
    // write could not finish with nobody emptying the pipe.
    std::thread reader ([&]
    {
        char buffer[1000];
        for (;;)
        {
            const auto got = ::read (fds[0], buffer, sizeof (buffer));
            if (got > 0)
                read.append (buffer, (size_t) got);
            else if (got == 0)
                break;
            else
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });
    const auto longName = juce::String::repeatedString ("n", 9000);
    EXPECT_EQ (spotter.spot (longName, 24000, 96000, 0, 0, 0), 0);
    ::close (fds[1]);
    // The write end has just been closed, which gives the reader its end of file and lets join
    // return. The shared pair must not keep the closed descriptor, and the collected text is only
    // looked at after the join.
    pair->first.reset();
    reader.join();
    ::close (fds[0]);
    EXPECT_NE (read.find (longName.toStdString()), std::string::npos);
    EXPECT_TRUE (juce::String (read).trimEnd().endsWith ("</IACAPI>"));
}
}
