/*
 * Drives the loader thread with a replaced converter, so the tests see which path and settings a
 * load uses without decoding a file. A request goes from addLoadRequest() to the loader thread,
 * which picks the path, calls the converter and hands the result to the sink. Converter and sink
 * run on that thread, so what they record is guarded by the lock, and the tests wait for a
 * delivery before they check it. Closing the gate holds a load inside the converter. The tests of
 * unusual regions call normaliseRegions() directly.
 */
#include "../../SamplerTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "sampler/engine/loading/QLSynthLoaderThread.h"

#include <boost/make_shared.hpp>

#include <mutex>
#include <thread>
#include <vector>

namespace
{
/** A loader whose conversion is a stand-in: it records each path and hands back a stereo ramp
    of 100 frames (nothing for a path containing "fail"); the sink records what it gets. */
class LoaderRecordTest : public ::testing::Test
{
protected:
    struct Delivery
    {
        QLSharedAttributes request;
        QLSharedAudio audio;
        unsigned rate = 0;
        int slot = -1;
    };

    LoaderRecordTest()
    {
        // The converter is set for the class, not for one loader. It captures this fixture, so it
        // is installed before the loader exists and must be removed before the fixture is gone.
        QLSynthLoaderThread::setBufferConverter ([this] (const juce::String& path, boost::shared_ptr<QLCFDictionary>,
                                                        std::shared_ptr<VSTPlugInSupport>, const juce::ValueTree& settings,
                                                        const QLSynthLoaderThread::ProgressFunction& progress) -> QLSharedAudio
        {
            gate.wait (-1);
            {
                const std::lock_guard<std::mutex> guard (lock);
                paths.add (path);
                lastSettings = settings.createCopy();
            }
            if (progress)
                progress (0.5f);
            if (path.contains ("fail"))
                return {};
            auto audio = std::make_shared<juce::AudioBuffer<float>> (2, 100);
            // Sample i of channel c is i + 1000 * c, so both the order of the frames and the
            // channel can be read from a value.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 100; ++i)
                    audio->setSample (c, i, (float) (i + 1000 * c));
            return audio;
        });
        // Open from the start: only a test that wants to hold a load closes the gate.
        gate.signal();

        loader = std::make_unique<QLSynthLoaderThread>();
        // A separate copy of the pointer, because unique_ptr::reset() empties loader before it
        // runs the destructor, and the sink can still be called while that destructor waits for a
        // load.
        loaderThread = loader.get();
        loader->sink = [this] (QLSharedAttributes request, QLSharedAudio audio, unsigned rate, int slot, bool flag,
                               const juce::BigInteger& notes, int root)
        {
            EXPECT_TRUE (flag);
            EXPECT_TRUE (notes.isZero());
            EXPECT_EQ (root, -1);
            EXPECT_EQ (juce::Thread::getCurrentThread(), loaderThread);
            const std::lock_guard<std::mutex> guard (lock);
            deliveries.push_back ({ std::move (request), std::move (audio), rate, slot });
        };
        connection = loader->progress.connect ([this] (float v)
        {
            const std::lock_guard<std::mutex> guard (lock);
            progressValues.push_back (v);
        });
    }

    ~LoaderRecordTest() override
    {
        // The order matters. A converter still waiting at the gate would keep the loader's
        // destructor from finishing, so the gate opens first; the converter goes last, once no
        // thread can be calling it.
        gate.signal();
        loader.reset();
        QLSynthLoaderThread::setBufferConverter (nullptr);
    }

    // Each request gets its own dictionary, so a test can add metadata without touching another
    // request.
    static playerAttributes request (const juce::String& path)
    {
        playerAttributes r;
        r.sourcePath = path;
        r.metadata = boost::make_shared<QLCFDictionary>();
        return r;
    }

    Delivery waitForDelivery (size_t n = 1)
    {
        // Deliveries are never removed, so n counts from 1 over the whole test: 2 returns
        // deliveries[1]. After a timeout the expectation fails and an empty Delivery comes back
        // instead of a read past the end.
        EXPECT_TRUE (qltest::waitUntil ([&] { const std::lock_guard<std::mutex> g (lock); return deliveries.size() >= n; }));
        const std::lock_guard<std::mutex> guard (lock);
        return deliveries.size() >= n ? deliveries[n - 1] : Delivery();
    }

    juce::String path (int i)  { const std::lock_guard<std::mutex> g (lock); return paths[i]; }

    // Manual reset: once signalled it lets every conversion through until reset() closes it again.
    juce::WaitableEvent gate { true };
    std::unique_ptr<QLSynthLoaderThread> loader;
    juce::Thread* loaderThread = nullptr;
    boost::signals2::scoped_connection connection;
    std::mutex lock;
    juce::StringArray paths;
    juce::ValueTree lastSettings;
    std::vector<Delivery> deliveries;
    std::vector<float> progressValues;
    qltest::TempFolder folder;
};

TEST_F (LoaderRecordTest, ThePathTheLoaderReads)
{
    EXPECT_EQ (loader->getThreadName(), "samplerLoader");

    const auto existing = folder.child ("here.wav");
    ASSERT_TRUE (qltest::writeSineWav (existing, 10));

    struct Case { const char* name; juce::String sourcePath, url; juce::File sourceFile; juce::String expected; };
    // The addresses are never contacted, since the converter only records the path it is given.
    // The first two rows differ only in whether the local file exists, which decides between path
    // and url.
    const Case cases[] = {
        { "an existing local file", existing.getFullPathName(), "http://127.0.0.1:9/a.wav", {}, existing.getFullPathName() },
        { "a missing local file with a url", folder.child ("gone.wav").getFullPathName(), "http://127.0.0.1:9/a.wav", {},
          "http://127.0.0.1:9/a.wav" },
        { "an http source path as it is", "http://127.0.0.1:9/b.wav", "http://127.0.0.1:9/a.wav", {}, "http://127.0.0.1:9/b.wav" },
        { "the source file when the path is empty", {}, {}, existing, existing.getFullPathName() },
    };

    size_t n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto r = request (c.sourcePath);
        r.url = c.url;
        r.sourceFile = c.sourceFile;
        ASSERT_TRUE (loader->addLoadRequest (r, 0, 4, {}));
        // Waiting for each load before adding the next keeps delivery n and path n - 1 together; a
        // request still waiting would be replaced by its successor.
        const auto delivered = waitForDelivery (++n);
        EXPECT_EQ (path ((int) n - 1), c.expected);
        EXPECT_EQ (delivered.slot, 4);
        // The metadata is empty here, so this is the rate used when "SampleRate" is absent.
        EXPECT_EQ (delivered.rate, 48000u);
    }

    // The conversion goes to memory at the metadata's rate.
    auto r = request (existing.getFullPathName());
    r.metadata->setInt (96000, "SampleRate");
    loader->addLoadRequest (r, 0, 1, {});
    EXPECT_EQ (waitForDelivery (++n).rate, 96000u);
    // Written before the delivery was recorded under the same lock, so after the wait it belongs
    // to this load.
    EXPECT_EQ (lastSettings["fileType"].toString(), "memory");
    EXPECT_EQ ((int) lastSettings["sampleRate"], 96000);
    EXPECT_EQ ((int) lastSettings["bitDepth"], 16);
    EXPECT_EQ (lastSettings["filenameScheme"].toString(), "Filename:1");

    // A record without any source is refused.
    qltest::LogCapture log;
    EXPECT_FALSE (loader->addLoadRequest (playerAttributes(), 0, 1, {}));
    EXPECT_TRUE (log.contains ("No Audio to load"));
}

TEST_F (LoaderRecordTest, RegionsAreReExpressedRelativeToTheSpanTheyCover)
{
    // The regions cover 0.25 to 0.75, a span of 0.5. Each point x becomes (x - 0.25) / 0.5, so
    // 0.25 gives 0, 0.5 gives 0.5 and 0.75 gives 1.
    const juce::String text ("<regions><region in=\"0.25\" out=\"0.5\"/><region in=\"0.5\" out=\"0.75\"/></regions>");
    auto r = request ("/sounds/a.wav");
    r.metadata->setString (text, "_Regions");
    // Shares the dictionary with the request, to see afterwards whether the loader wrote into it.
    const auto callersMetadata = r.metadata;
    loader->addLoadRequest (r, 0, 0, {});

    const auto delivered = waitForDelivery();
    ASSERT_NE (delivered.request, nullptr);
    const auto& metadata = *delivered.request->metadata;
    EXPECT_FLOAT_EQ (metadata.getFloat ("InPoint"), 0.25f);
    EXPECT_FLOAT_EQ (metadata.getFloat ("OutPoint"), 0.75f);
    EXPECT_EQ (metadata.getString ("_OriginalRegions"), text);
    const auto regions = delivered.request->regions;
    ASSERT_EQ (regions.getNumChildren(), 2);
    EXPECT_DOUBLE_EQ ((double) regions.getChild (0)["in"], 0.0);
    EXPECT_DOUBLE_EQ ((double) regions.getChild (0)["out"], 0.5);
    EXPECT_DOUBLE_EQ ((double) regions.getChild (1)["in"], 0.5);
    EXPECT_DOUBLE_EQ ((double) regions.getChild (1)["out"], 1.0);
    // The rewritten text and the tree in the request must describe the same regions.
    const auto rewritten = juce::parseXML (metadata.getString ("_Regions"));
    ASSERT_NE (rewritten, nullptr);
    EXPECT_TRUE (juce::ValueTree::fromXml (*rewritten).isEquivalentTo (regions));
    // The caller's dictionary is not the loader's.
    EXPECT_EQ (callersMetadata->getValueType ("_OriginalRegions"), 0);
}

TEST_F (LoaderRecordTest, RegionsWithoutASpanLeaveTheirTextAsItWas)
{
    struct Case { const char* name; const char* text; bool assertion; };
    // The span runs from the first region's in to the last region's out, not from the smallest to
    // the largest point. The last row therefore gives 0.8 to 0.3 and is rejected, though its
    // points range from 0.1 to 0.9. Only regions that were read but have no positive span raise an
    // assertion.
    const Case cases[] = {
        { "not XML", "regions: none", false },
        { "no children", "<regions/>", false },
        { "in equals out", "<regions><region in=\"0.5\" out=\"0.5\"/></regions>", true },
        { "the first in past the last out", "<regions><region in=\"0.8\" out=\"0.9\"/><region in=\"0.1\" out=\"0.3\"/></regions>", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        QLCFDictionary metadata;
        metadata.setString (c.text, "_Regions");
        qltest::LogCapture log;
        EXPECT_FALSE (QLSynthLoaderThread::normaliseRegions (metadata).isValid());
        EXPECT_EQ (metadata.getString ("_Regions"), juce::String (c.text));
        // The original text is stored even when the regions are rejected; only the in and out
        // points stay unset.
        EXPECT_EQ (metadata.getString ("_OriginalRegions"), juce::String (c.text));
        EXPECT_EQ (metadata.getValueType ("InPoint"), 0);
        EXPECT_EQ (metadata.getValueType ("OutPoint"), 0);
        EXPECT_EQ (qlsamplertest::countAssertions (log), c.assertion ? 1 : 0);
    }
}

// Found by fuzzing sampler states: numbers whose exponents run past what the framework's decimal
// reader counts in an int (scripts/ubsan.supp says why that one report is silenced). Whatever
// they read as, the regions come out inside the sound or are left as they were.
TEST_F (LoaderRecordTest, RegionsWithExponentsPastTheReadersRangeStayInsideTheSound)
{
    for (const char* text : { "<regions><region in=\"0.66666666666e6666666666666666\" out=\"0+5\"/>"
                              "<region i=\"0.5\" in=\"2.6666666666666666e-6666666666665\" out=\"0+5\"/></regions>",
                              "<regions><region in=\"1e-2000099999\" out=\"2e2000099999\"/></regions>" })
    {
        SCOPED_TRACE (text);
        QLCFDictionary metadata;
        metadata.setString (text, "_Regions");
        qltest::LogCapture log;
        const auto regions = QLSynthLoaderThread::normaliseRegions (metadata);
        // A rejected text gives an invalid tree without children, so there is nothing to check and
        // the case passes.
        for (int i = 0; i < regions.getNumChildren(); ++i)
            for (const char* end : { "in", "out" })
            {
                const auto value = (double) regions.getChild (i)[end];
                // Both comparisons are false for NaN, so a NaN fails here as well.
                EXPECT_TRUE (value >= 0.0 && value <= 1.0) << end << " " << value;
            }
    }
}

TEST_F (LoaderRecordTest, ReverseNullAudioAndProgress)
{
    // The 1 asks for reversed audio.
    loader->addLoadRequest (request ("/sounds/a.wav"), 1, 0, {});
    const auto reversed = waitForDelivery (1);
    ASSERT_NE (reversed.audio, nullptr);
    for (int c = 0; c < 2; ++c)
    {
        // The last frame comes first: 99 in channel 0 and 1099 in channel 1.
        EXPECT_EQ (reversed.audio->getSample (c, 0), (float) (99 + 1000 * c));
        EXPECT_EQ (reversed.audio->getSample (c, 99), (float) (1000 * c));
    }

    // Two ways to end without audio: the ".txt" is turned away before the converter, while "fail"
    // reaches it and gets an empty result. Both still deliver the request.
    for (const char* path : { "/sounds/notes.txt", "/sounds/fail.wav" })
    {
        SCOPED_TRACE (path);
        {
            const std::lock_guard<std::mutex> guard (lock);
            // Removes the values of earlier loads, so that the last one seen below belongs to this
            // load.
            progressValues.clear();
        }
        // The previous load has been waited for and no other is queued, so the count can't change
        // here.
        const auto count = deliveries.size();
        loader->addLoadRequest (request (path), 0, 0, {});
        const auto delivered = waitForDelivery (count + 1);
        EXPECT_EQ (delivered.audio, nullptr);
        ASSERT_NE (delivered.request, nullptr);
        const std::lock_guard<std::mutex> guard (lock);
        ASSERT_FALSE (progressValues.empty());
        // -1 reports the failure. For "fail.wav" it follows the converter's own 0.5.
        EXPECT_EQ (progressValues.back(), -1.0f);
    }
    EXPECT_EQ (paths.size(), 2);   // the ".txt" never reached the conversion
}

TEST_F (LoaderRecordTest, ANewerRequestReplacesTheOneWaitingAndDestructionWaitsForTheLoad)
{
    // With the gate closed, the first load stops inside the converter and later requests have to
    // wait.
    gate.reset();
    loader->addLoadRequest (request ("/sounds/first.wav"), 0, 0, {});
    // The count falls to 0 when the thread takes the request. Without this wait the second request
    // could replace the first before it was started.
    ASSERT_TRUE (qltest::waitUntil ([&] { return loader->getNumPending() == 0; }));   // taken, now converting

    loader->addLoadRequest (request ("/sounds/second.wav"), 0, 1, {});
    loader->addLoadRequest (request ("/sounds/third.wav"), 1, 2, {});
    // Only one request can wait, so the third has pushed out the second, which is never converted
    // or delivered.
    EXPECT_EQ (loader->getNumPending(), 1);
    gate.signal();

    const auto last = waitForDelivery (2);
    EXPECT_EQ (last.slot, 2);
    EXPECT_EQ (last.request->sourcePath, "/sounds/third.wav");
    EXPECT_EQ (last.audio->getSample (0, 0), 99.0f);   // the reverse flag went with its request
    EXPECT_EQ (paths, juce::StringArray ("/sounds/first.wav", "/sounds/third.wav"));

    // Destroyed during a load: the load finishes first, then the thread ends.
    gate.reset();
    loader->addLoadRequest (request ("/sounds/fourth.wav"), 0, 3, {});
    ASSERT_TRUE (qltest::waitUntil ([&] { return loader->getNumPending() == 0; }));
    // reset() blocks this thread until the load is done, so another thread has to open the gate.
    std::thread release ([this] { juce::Thread::sleep (50); gate.signal(); });
    loader.reset();
    // A std::thread that is destroyed while still joinable ends the program.
    release.join();
    // The loader thread has ended, so this is read without the lock. First, third and fourth were
    // delivered.
    EXPECT_EQ (deliveries.size(), 3u);
}
}
