/*
 * Tests the upload and lookup of metadata against an HTTP server that runs inside the test on the
 * loopback address. The fixture writes a vendor file naming that server, opens one record per
 * manufacturer and selects them; the controller's jobs then send requests, which the server
 * records. Uploads are judged by the recorded PUTs and the alerts, lookups by the record fields,
 * the refreshes and the undo steps. Some effects arrive on the message loop, so tests wait for
 * them, or let the loop run briefly to show that nothing follows.
 */
#include "../EditsTestSupport.h"

#include "foundation/formats/QLBsonConversion.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "tags/ucs/QLUCSJobs.h"

#include <httplib.h>

#include <mutex>
#include <thread>

namespace qltest
{
namespace
{
/** The UCS metadata service on loopback: PUTs are recorded, GETs answer with the BSON of the
    dictionary set for the manufacturer (404 and no body for others). */
class UCSServiceDouble
{
public:
    // Registers the handlers, binds a port and returns only when the server is running, so a first
    // request cannot come too early. The handlers keep the object's address, so it must stay where
    // it was built.
    UCSServiceDouble()
    {
        server.Put (R"(/ucs/metadata/(.*))", [this] (const httplib::Request& request, httplib::Response& response)
        {
            // Handlers run on the server's threads; the lock keeps two requests from changing the
            // lists at once.
            const std::lock_guard<std::mutex> guard (lock);
            // The query is not part of the path, so it is put back by hand. A request without a
            // hash leaves an entry ending in mdhash=, which the upload test looks for.
            puts.add (juce::String (request.path) + "?mdhash=" + juce::String (request.get_param_value ("mdhash")));
            // Added together with the entry in puts, so the same index gives the address and the
            // body of one request.
            bodies.push_back (request.body);
            response.status = 200;
        });
        server.Get (R"(/ucs/metadata/(.*))", [this] (const httplib::Request& request, httplib::Response& response)
        {
            const std::lock_guard<std::mutex> guard (lock);
            const juce::String manufacturer (request.get_param_value ("manufacturer"));
            // Noted before the answer is looked up, so requests that end in 404 are counted too.
            // Acme Audio with bson=1 becomes Acme Audio|1.
            gets.add (manufacturer + "|" + juce::String (request.get_param_value ("bson")));
            auto answer = answers.find (manufacturer);
            if (answer == answers.end())
            {
                response.status = 404;
                return;
            }
            auto bson = cfDictionaryToBson (*answer->second);
            // The length is passed explicitly because BSON contains zero bytes, at which a plain C
            // string would end.
            response.set_content (std::string (static_cast<const char*> (bson->getData()), bson->getSize()), "application/bson");
        });
        // The system picks a free port. Binding happens before the thread starts, so the port is
        // already known when address is called.
        port = server.bind_to_any_port ("127.0.0.1");
        thread = std::thread ([this] { server.listen_after_bind(); });
        while (! server.is_running())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ~UCSServiceDouble()
    {
        // Stopping comes first because it ends the listening call; a join before it would wait
        // forever. The join is needed since destroying a thread that is still joinable ends the
        // program.
        server.stop();
        if (thread.joinable())
            thread.join();
    }

    juce::String address() const  { return "http://127.0.0.1:" + juce::String (port); }

    std::mutex lock;
    juce::StringArray puts, gets;
    std::vector<std::string> bodies;
    // Keyed by the exact manufacturer name; a test fills it before it starts the lookup.
    std::map<juce::String, boost::shared_ptr<QLCFDictionary>> answers;
    int port = 0;

private:
    httplib::Server server;
    std::thread thread;
};

void serviceJobsWriteWav (const juce::File& file, float level)
{
    file.deleteFile();
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    // 8192 frames are about 0.17 seconds at 48000 Hz, enough for a real file with sound in it.
    juce::AudioBuffer<float> buffer (1, 8192);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, level * std::sin ((float) i * 0.05f));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** Three records whose files are real WAVs, with the Manufacturer values given. */
struct ControllerServiceJobs : public ControllerEdits
{
    UCSServiceDouble service;
    QLRecordingAlertPresenter alerts;
    // Created by openWithManufacturers, not with the fixture, so alerts are recorded from that
    // call on. It is declared after the presenter and therefore destroyed before it.
    std::unique_ptr<QLScopedAlertPresenter> scopedAlerts;

    void openWithManufacturers (const juce::StringArray& manufacturers, const juce::String& vendor, bool writeFiles = true,
                                bool withServer = true)
    {
        // Comes before the library is opened, so that alerts raised while opening are recorded as
        // well.
        scopedAlerts = std::make_unique<QLScopedAlertPresenter> (alerts);
        // With the vendor Acme and a server this writes ucsvendor = { vendor = 'Acme', server =
        // '...' }. An empty vendor or withServer set to false leaves the whole entry out instead
        // of writing an empty value.
        support.child ("ucsvendor.lua").replaceWithText ("ucsvendor = { " + (vendor.isEmpty() ? juce::String() : "vendor = '" + vendor + "', ")
                                                          + (withServer ? "server = '" + service.address() + "' " : juce::String())
                                                          + "}\n");
        openLibrary (manufacturers.size());

        for (int i = 0; i < manufacturers.size(); ++i)
        {
            const auto file = support.child ("ucs" + juce::String (i) + ".wav");
            // The level rises with the index, 0.2, 0.4, 0.6, so the files differ in their audio.
            // Without writeFiles the records still get their paths, but no file is created for
            // them.
            if (writeFiles)
                serviceJobsWriteWav (file, 0.2f + 0.2f * (float) i);
            auto change = boost::make_shared<QLCFDictionary>();
            change->setString (file.getFullPathName(), "FilePath");
            change->setString (manufacturers[i], "Manufacturer");
            library->updateRecord (ids[(size_t) i], change);
        }

        // Rows are selected by position, so the whole library has to be listed first.
        ASSERT_TRUE (listWhole (library));
        content.table.selectRangeOfRows (0, manufacturers.size() - 1);
    }

    /** The alerts of that title (the test machine's missing audio device tells its own). */
    std::vector<QLAlert> shown (const juce::String& title)
    {
        // Collects copies in the order in which the alerts were shown; an empty result means that
        // none had this title.
        std::vector<QLAlert> result;
        for (auto& alert : alerts.alerts())
            if (alert.title == title)
                result.push_back (alert);
        return result;
    }
};

TEST_F (ControllerServiceJobs, OnlyMatchingManufacturersAreUploadedAndTheOthersBecomeTheResults)
{
    // Acme Audio counts as a match for the vendor Acme although the two are not equal; the empty
    // name and Other do not.
    openWithManufacturers ({ "Acme Audio", "", "Other" }, "Acme");
    auto& c = controller();
    ASSERT_TRUE (c.hasUCSVendor());

    c.uploadSelectionMetadata();
    // The records that were not uploaded are told and listed on the message loop.
    ASSERT_TRUE (waitUntil ([&] { return ! shown ("Missing or Incorrect Manufacturer").empty(); }));

    ASSERT_EQ (service.puts.size(), 1);
    EXPECT_TRUE (service.puts[0].startsWith ("/ucs/metadata/"));
    // An address ending in mdhash= would mean that the upload carried no hash of the file.
    EXPECT_FALSE (service.puts[0].endsWith ("mdhash="));
    auto uploaded = dictionaryFromBsonBytes (service.bodies[0].data(), service.bodies[0].size());
    ASSERT_NE (uploaded, nullptr);
    EXPECT_EQ (uploaded->getString ("Manufacturer"), "Acme Audio");

    const auto told = shown ("Missing or Incorrect Manufacturer");
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].text, "Some files have missing manufacturer data, or incorrect manufacturer data and cannot "
                                        "be uploaded.  They will be displayed now...");
    // The results now list just the two records that were turned away, in their original order.
    ASSERT_EQ (library->recordCount(), 2);
    EXPECT_EQ (library->recIDAtIndex (0), ids[1]);
    EXPECT_EQ (library->recIDAtIndex (1), ids[2]);
}

TEST_F (ControllerServiceJobs, NoVendorOrNoFilesUploadNothingAndTellNothing)
{
    // The empty vendor leaves the vendor entry out of the file; the audio file itself exists, so
    // the missing vendor is what stops the upload.
    openWithManufacturers ({ "Acme Audio" }, "");
    controller().uploadSelectionMetadata();
    // Shows that nothing is told afterwards either.
    runMessageLoopFor (50);
    EXPECT_TRUE (service.puts.isEmpty());
    EXPECT_TRUE (shown ("Missing or Incorrect Manufacturer").empty());
}

TEST_F (ControllerServiceJobs, AVendorWithoutAServerAddressUploadsNothingAndSaysWhatIsMissing)
{
    openWithManufacturers ({ "Acme Audio" }, "Acme", true, false);
    ASSERT_TRUE (controller().hasUCSVendor());
    ASSERT_TRUE (controller().getUCSServiceAddress().isEmpty());
    controller().uploadSelectionMetadata();

    // Read without waiting: the alert must have been shown by the time the upload call returns.
    const auto told = shown ("No Metadata Server");
    ASSERT_EQ (told.size(), 1u);
    EXPECT_TRUE (told[0].text.contains ("\"server\"")) << told[0].text;
    EXPECT_TRUE (told[0].text.contains ("ucsvendor.lua")) << told[0].text;
    // Shows that nothing else is told afterwards either.
    runMessageLoopFor (50);
    EXPECT_TRUE (service.puts.isEmpty());
    EXPECT_TRUE (shown ("Missing or Incorrect Manufacturer").empty());
}

// A lookup without an address says what is missing, as an upload does, and asks nothing.
TEST_F (ControllerServiceJobs, ALookupWithoutAServerAddressAsksNothingAndSaysWhatIsMissing)
{
    // Vendor and audio file are present and only the server entry is left out, so the alert can
    // have no other cause.
    openWithManufacturers ({ "Acme Audio" }, "Acme", true, false);
    ASSERT_TRUE (controller().getUCSServiceAddress().isEmpty());
    controller().lookupSelectionMetadata();

    const auto told = shown ("No Metadata Server");
    ASSERT_EQ (told.size(), 1u);
    EXPECT_TRUE (told[0].text.startsWith ("Lookup Metadata From Cloud needs")) << told[0].text;
    EXPECT_TRUE (told[0].text.contains ("ucsvendor.lua")) << told[0].text;
    runMessageLoopFor (50);
    EXPECT_TRUE (service.gets.isEmpty());
    // Counted again after the loop has run, to show that the message did not come a second time.
    EXPECT_EQ (shown ("No Metadata Server").size(), 1u);
}

TEST_F (ControllerServiceJobs, MissingFilesUploadNothingAndTellNothing)
{
    // Neither record has a file. Even Other, whose manufacturer does not match, must not be
    // reported, unlike in the test where the files exist.
    openWithManufacturers ({ "Acme Audio", "Other" }, "Acme", false);
    controller().uploadSelectionMetadata();
    // Shows that nothing is told afterwards either.
    runMessageLoopFor (50);
    EXPECT_TRUE (service.puts.isEmpty());
    EXPECT_TRUE (shown ("Missing or Incorrect Manufacturer").empty());
}

TEST_F (ControllerServiceJobs, ALookupAppliesChangedFieldsAndCompletesTheCategoryFromItsCatID)
{
    openWithManufacturers ({ "Acme Audio", "Same Sounds" }, "Acme");
    auto& c = controller();

    // This tree belongs to the application and not to the library; the lookup finds the fields for
    // a CatID in it.
    auto catids = QLApplication::getInstance()->temp.getOrCreateChildWithName ("catids", nullptr);
    juce::ValueTree entry ("catid");
    entry.setProperty ("name", "RAINHvy", nullptr);
    // Each text is split at its equals sign: SubCategory=Heavy becomes a field named SubCategory
    // with the value Heavy.
    for (auto* pair : { "Category=Rain", "SubCategory=Heavy" })
    {
        juce::ValueTree field ("field");
        field.setProperty ("name", juce::String (pair).upToFirstOccurrenceOf ("=", false, false), nullptr);
        field.setProperty ("value", juce::String (pair).fromFirstOccurrenceOf ("=", false, false), nullptr);
        entry.appendChild (field, nullptr);
    }
    catids.appendChild (entry, nullptr);

    auto answer = boost::make_shared<QLCFDictionary>();
    // The answer gives a CatID but neither Category nor SubCategory, so Rain and Heavy can only
    // come from the entry made above.
    answer->setString ("RAINHvy", "CatID");
    answer->setString ("From the cloud", "Description");
    answer->setInt (9, "_PictureLink");
    answer->setString ("99", "Duration");
    answer->setString ("red", "_TrackColour");
    service.answers["Acme Audio"] = answer;

    // The second record's answer equals what it holds.
    auto same = boost::make_shared<QLCFDictionary>();
    same->setString ("Old", "Description");
    service.answers["Same Sounds"] = same;

    const int refreshes = content.refreshes;
    c.lookupSelectionMetadata();
    // Waits for both conditions, since the end of the job alone does not show that its refresh has
    // arrived.
    ASSERT_TRUE (waitUntil ([&] { return ! c.isEditJobRunning() && content.refreshes > refreshes; }));

    // Both selected records are asked about, including the one whose answer changes nothing.
    EXPECT_EQ (service.gets.size(), 2);
    EXPECT_TRUE (service.gets.contains ("Acme Audio|1"));
    EXPECT_EQ (field (0, "Description"), "From the cloud");
    EXPECT_EQ (field (0, "CatID"), "RAINHvy");
    EXPECT_EQ (field (0, "Category"), "Rain");
    EXPECT_EQ (field (0, "SubCategory"), "Heavy");
    EXPECT_EQ (field (1, "Description"), "Old");
    EXPECT_GT (content.refreshes, refreshes);
    EXPECT_FALSE (c.isEditJobRunning());

    // One undo step, for the one record that changed.
    ASSERT_TRUE (undo().canUndo());
    undo().undo();
    EXPECT_EQ (field (0, "Description"), "Old");
    // A second step would mean that the equal answer for the other record had been written after
    // all.
    EXPECT_FALSE (undo().canUndo());
}

TEST_F (ControllerServiceJobs, AnAnswerEqualToTheRecordChangesNothingAndLinksAreNeverApplied)
{
    openWithManufacturers ({ "Same Sounds" }, "");
    auto& c = controller();
    std::atomic<bool> changed { false };

    // The record as it stands, against which the answer is compared.
    auto current = library->getMetadataForRecID (ids[0], false, false);
    auto answer = boost::make_shared<QLCFDictionary>();
    answer->setString ("Old", "Description");
    answer->setInt (12, "_PictureLink");
    // Differs from the path the record holds, as the picture link is also new to it. The flag must
    // stay false nevertheless, so neither field counts as a change.
    answer->setString ("/elsewhere/x.wav", "FilePath");
    // Applies an answer directly, without the service or a job, so the flag and the undo state can
    // be read at once.
    c.applyLookupAnswer (ids[0], current, answer, {}, changed);
    EXPECT_FALSE (changed.load());
    EXPECT_FALSE (undo().canUndo());

    // The cleared player refreshes nothing of its own once settled.
    c.setPlayerAttributes (playerAttributes());
    runMessageLoopFor (50);
    content.table.selectRangeOfRows (0, 0);
    const int refreshes = content.refreshes;
    c.lookupSelectionMetadata();   // the service has no answer for it (404)
    // The lookup has ended; a short run shows that no refresh follows it.
    runMessageLoopFor (50);
    EXPECT_EQ (content.refreshes, refreshes);
    EXPECT_FALSE (undo().canUndo());
}

TEST_F (ControllerServiceJobs, LookupAddressesCarryBsonFirstAndTheEncodedManufacturer)
{
    // The base address ends in a slash here and not in the scan address below, yet both results
    // have a single one. The space becomes %20 and the ampersand %26; left as it is, the ampersand
    // would start a new parameter and cut the name short.
    EXPECT_EQ (QLUCSLookupJob::makeURL ("http://host:1/", "abc", "Acme Audio & Co"),
               "http://host:1/ucs/metadata/abc?bson=1&manufacturer=Acme%20Audio%20%26%20Co");
    // Uses the parameter name mdhash, the one the test server reads from uploads.
    EXPECT_EQ (QLUCSScanJob::makeURL ("http://host:1", "abc", "f00"), "http://host:1/ucs/metadata/abc?mdhash=f00");
}
} // namespace
}
