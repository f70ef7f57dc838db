/*
 * Runs the UCS lookup and upload jobs against a small HTTP server on the loopback address and
 * checks what they send, deliver and log. A lookup is a GET answered with BSON, an upload a PUT
 * with a BSON body. Most tests call runJob() directly, so the completion's result or the server's
 * records can be read as soon as it returns; one test uses a thread pool to let lookups compete.
 */
#include "QLTestSupport.h"

#include "foundation/formats/QLBsonConversion.h"
#include "foundation/values/QLCFData.h"
#include "foundation/values/QLCFDictionary.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "tags/ucs/QLUCSJobs.h"

#include <boost/make_shared.hpp>
#include <httplib.h>

#include <mutex>
#include <thread>

namespace qltest
{
namespace
{
/** A loopback UCS service whose GET answer (status and BSON body) the test sets. */
struct UCSJobsService
{
    // Returns only when the server is running, so a test may send at once. The handlers write the
    // recorded fields under the lock on server threads; status, body and holdMs are set by tests
    // without it, and so only while no request is open.
    UCSJobsService()
    {
        server.Get (R"(/ucs/metadata/(.*))", [this] (const httplib::Request& request, httplib::Response& response)
        {
            ++requests;
            // Raises mostOpen to the highest number of requests open together: a failed exchange
            // reloads seen, and the loop ends when seen is no smaller. Two overlapping requests
            // get nowOpen 1 and 2, so mostOpen becomes 2.
            const int nowOpen = ++open;
            for (int seen = mostOpen.load(); nowOpen > seen && ! mostOpen.compare_exchange_weak (seen, nowOpen);)
                ;
            // Held open a moment, so that a second request sent meanwhile would overlap this one.
            std::this_thread::sleep_for (std::chrono::milliseconds (holdMs));
            --open;
            const std::lock_guard<std::mutex> guard (lock);
            query = juce::String (request.target);
            response.status = status;
            response.set_content (body, "application/octet-stream");
        });
        server.Put (R"(/ucs/metadata/(.*))", [this] (const httplib::Request& request, httplib::Response& response)
        {
            ++requests;
            const std::lock_guard<std::mutex> guard (lock);
            query = juce::String (request.target);
            method = juce::String (request.method);
            uploaded = request.body;
            response.status = 200;
        });
        port = server.bind_to_any_port ("127.0.0.1");
        thread = std::thread ([this] { server.listen_after_bind(); });
        while (! server.is_running())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ~UCSJobsService()
    {
        // listen_after_bind() returns only after stop(), so the join must come second; without the
        // join, destroying the thread member would end the process.
        server.stop();
        thread.join();
    }

    juce::String address() const  { return "http://127.0.0.1:" + juce::String (port); }

    httplib::Server server;
    std::thread thread;
    int port = 0, status = 200;
    std::string body;
    std::atomic<int> requests { 0 }, open { 0 }, mostOpen { 0 };
    int holdMs = 0;
    std::mutex lock;
    juce::String query, method;
    std::string uploaded;
};

// Writes a mono 16-bit tone of 4096 samples, about 93 ms at 44.1 kHz. The writer owns the stream,
// and its destruction on return completes the file before a job reads it.
juce::File ucsJobsWav (TempFolder& folder)
{
    const auto file = folder.child ("tone.wav");
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
    juce::AudioBuffer<float> buffer (1, 4096);
    for (int i = 0; i < 4096; ++i)
        buffer.setSample (0, i, 0.3f * std::sin ((float) i * 0.02f));
    writer->writeFromAudioSampleBuffer (buffer, 0, 4096);
    return file;
}
}

TEST (UCSJobs, ALookupDeliversTheAnswerWithoutColourPopularityAndTheRecordsIdentity)
{
    TempFolder folder;
    UCSJobsService service;
    QLCFDictionary answer;
    answer.setString ("Rain", "Category");
    answer.setString ("red", "_TrackColour");
    answer.setInt (5, "Popularity");
    answer.setInt (77, "RecID");
    answer.setString ("/elsewhere/x.wav", "FilePath");
    answer.setString ("<markerlist><mark id=\"a\" inpoint=\"0.5\"/></markerlist>", "_MarkerList");
    answer.setString ("Heavy rain", "_Notes");
    auto bson = cfDictionaryToBson (answer);
    // BSON contains zero bytes, so the length is passed along; without it the copy would end at
    // the first one.
    service.body.assign (static_cast<const char*> (bson->getData()), bson->getSize());

    QLUCSLookupJob job (ucsJobsWav (folder), "Acme Audio", service.address());
    boost::shared_ptr<QLCFDictionary> delivered;
    job.completion = [&delivered] (boost::shared_ptr<QLCFDictionary> result) { delivered = result; };
    job.runJob();

    ASSERT_NE (delivered, nullptr);
    EXPECT_EQ (delivered->getString ("Category"), "Rain");
    EXPECT_FALSE (delivered->hasKey ("_TrackColour"));
    EXPECT_FALSE (delivered->hasKey ("Popularity"));
    EXPECT_FALSE (delivered->hasKey ("RecID"));
    EXPECT_FALSE (delivered->hasKey ("FilePath"));
    // Other keys, "_" ones among them, are the caller's to apply or drop.
    EXPECT_EQ (delivered->getString ("_MarkerList"), answer.getString ("_MarkerList"));
    EXPECT_EQ (delivered->getString ("_Notes"), "Heavy rain");
    EXPECT_TRUE (service.query.endsWith ("?bson=1&manufacturer=Acme%20Audio")) << service.query;
}

TEST (UCSJobs, AFailedOrEmptyAnswerCallsNothingAndAFailureIsLogged)
{
    TempFolder folder;
    UCSJobsService service;
    const auto file = ucsJobsWav (folder);

    struct Case { int status; const char* body; bool logged; };
    // In none of these cases does the completion run. The text searched for below holds "500
    // broken" in each round, so the other two show only that this one line is absent from the log.
    const Case cases[] = { { 500, "broken", true }, { 404, "", false }, { 200, "not bson", false } };

    for (auto& test : cases)
    {
        service.status = test.status;
        service.body = test.body;
        LogCapture log;
        int calls = 0;
        QLUCSLookupJob job (file, "Acme", service.address());
        job.completion = [&calls] (boost::shared_ptr<QLCFDictionary>) { ++calls; };
        job.runJob();

        EXPECT_EQ (calls, 0) << test.status;
        EXPECT_EQ (log.contains ("Lookup Metadata error" + file.getFullPathName() + " Status Code:500 broken"), test.logged)
            << test.status;
    }
}

TEST (UCSJobs, JobsWithoutFileOrManufacturerSendNothing)
{
    TempFolder folder;
    UCSJobsService service;

    QLUCSLookupJob noFile (folder.child ("missing.wav"), "Acme", service.address());
    noFile.runJob();
    QLUCSLookupJob noMaker (ucsJobsWav (folder), "", service.address());
    noMaker.runJob();
    QLUCSScanJob noMetadata (ucsJobsWav (folder), nullptr, service.address());
    noMetadata.runJob();

    EXPECT_EQ (service.requests.load(), 0);

    // The counter-check: a complete upload is counted, so the zero above comes from the jobs and
    // not from a service out of reach.
    auto metadata = boost::make_shared<QLCFDictionary>();
    metadata->setString ("Acme", "Manufacturer");
    QLUCSScanJob upload (ucsJobsWav (folder), metadata, service.address());
    upload.runJob();
    EXPECT_EQ (service.requests.load(), 1);
}

static void setBsonAnswer (UCSJobsService& service, const QLCFDictionary& answer)
{
    auto bson = cfDictionaryToBson (answer);
    service.body.assign (static_cast<const char*> (bson->getData()), bson->getSize());
}

TEST (UCSJobs, AnAnswerNeverSetsBookkeepingIdentityOrLocationFieldsAndA404WithBsonCallsBack)
{
    TempFolder folder;
    UCSJobsService service;
    QLCFDictionary answer;
    answer.setString ("Rain", "Category");
    // Six fields the lookup must drop, all with the same value, so only the key can decide. _Dirty
    // and _vstProps go while _Notes and _MarkerList pass in the first test, so a leading
    // underscore alone is not the rule for answers.
    for (auto* key : { "_Dirty", "_vstProps", "FilePath", "Pathname", "Filename", "RecID" })
        answer.setString ("/etc/passwd", key);
    setBsonAnswer (service, answer);

    // A 404 with a BSON body is delivered like a 200, whereas the empty 404 in the earlier test
    // calls nothing.
    for (int status : { 200, 404 })
    {
        service.status = status;
        QLUCSLookupJob job (ucsJobsWav (folder), "Acme", service.address());
        boost::shared_ptr<QLCFDictionary> delivered;
        job.completion = [&delivered] (boost::shared_ptr<QLCFDictionary> result) { delivered = result; };
        job.runJob();

        ASSERT_NE (delivered, nullptr) << status;
        EXPECT_EQ (delivered->getAllKeys(), juce::StringArray { "Category" }) << status;
    }
}

TEST (UCSJobs, ParallelLookupsNeverHaveTwoRequestsOpen)
{
    TempFolder folder;
    UCSJobsService service;
    // Four jobs on four threads, each request held for 40 ms, would overlap if the jobs did not
    // wait for one another, and mostOpen would rise above 1.
    service.holdMs = 40;
    QLCFDictionary answer;
    answer.setString ("Rain", "Category");
    setBsonAnswer (service, answer);
    const auto file = ucsJobsWav (folder);

    std::atomic<int> answers { 0 };
    {
        juce::ThreadPool pool (4);
        for (int i = 0; i < 4; ++i)
        {
            auto* job = new QLUCSLookupJob (file, "Acme", service.address());
            // Set before addJob(), since the job can start at once. The pool deletes the job when
            // it is done, so the pointer is not used after that call.
            job->completion = [&answers] (boost::shared_ptr<QLCFDictionary>) { ++answers; };
            pool.addJob (job, true);
        }
        ASSERT_TRUE (waitUntil ([&] { return pool.getNumJobs() == 0; }));
    }

    EXPECT_EQ (answers.load(), 4);
    EXPECT_EQ (service.requests.load(), 4);
    EXPECT_EQ (service.mostOpen.load(), 1);
}

TEST (UCSJobs, UploadIsAPutWhoseMdhashIsTheBodysDigestAndTheJobsFieldsWin)
{
    TempFolder folder;
    UCSJobsService service;
    const auto file = ucsJobsWav (folder);

    // A field the file's own metadata holds, overridden by the job.
    QLAudioScanner scanner (file);
    ASSERT_TRUE (scanner.isValid());
    juce::String field = "Description";
    // Takes the first key of the file's own metadata that is not local, so the job's value has
    // something to override. With none, Description stays, and the check shows only that the job's
    // field is sent.
    if (auto own = scanner.getMetadata(); own != nullptr)
        for (const auto& key : own->getAllKeys())
            if (! QLUCSScanJob::isLocalField (key))
            {
                field = key;
                break;
            }

    juce::String firstHash;
    for (auto* value : { "from the job", "changed by the job" })
    {
        auto metadata = boost::make_shared<QLCFDictionary>();
        metadata->setString (value, field);
        QLUCSScanJob upload (file, metadata, service.address());
        upload.runJob();

        // Taken after runJob() has returned: the PUT handler needs the same lock, and holding it
        // during the upload would block the answer. It is released at the end of each round.
        const std::lock_guard<std::mutex> guard (service.lock);
        EXPECT_EQ (service.method, "PUT");
        const auto mdhash = service.query.fromFirstOccurrenceOf ("?mdhash=", false, false);
        EXPECT_EQ (mdhash, QLCFData (service.uploaded.data(), service.uploaded.size()).sha1());
        auto sent = dictionaryFromBsonBytes (service.uploaded.data(), service.uploaded.size());
        ASSERT_NE (sent, nullptr);
        EXPECT_EQ (sent->getString (field), value);
        // In the first round firstHash is still empty; the second compares two uploads that differ
        // in one field's value.
        EXPECT_NE (mdhash, firstHash);
        firstHash = mdhash;
    }
}

TEST (UCSJobs, AnUploadSendsNoLocalFolderPathAndNoBookkeepingKey)
{
    TempFolder folder;
    UCSJobsService service;
    const auto file = ucsJobsWav (folder);

    auto metadata = boost::make_shared<QLCFDictionary>();
    metadata->setString ("door slam", "Description");
    metadata->setString (file.getFileName(), "Filename");
    metadata->setString (file.getFullPathName(), "FilePath");
    metadata->setString (file.getParentDirectory().getFullPathName(), "Pathname");
    metadata->setString ("c0ffee", "_FilePathHash");
    QLUCSScanJob upload (file, metadata, service.address());
    upload.runJob();

    const std::lock_guard<std::mutex> guard (service.lock);
    auto sent = dictionaryFromBsonBytes (service.uploaded.data(), service.uploaded.size());
    ASSERT_NE (sent, nullptr);
    EXPECT_EQ (sent->getString ("Description"), "door slam");
    EXPECT_EQ (sent->getString ("Filename"), file.getFileName());
    // Here a leading underscore is enough to bar a key, unlike in a lookup's answer, while
    // Filename stays.
    for (const auto& key : sent->getAllKeys())
        EXPECT_FALSE (key.startsWithChar ('_') || key == "FilePath" || key == "Pathname") << key;
    // The folder's path appears nowhere in the body, whatever key the file's own metadata used.
    const std::string body (service.uploaded.begin(), service.uploaded.end());
    // BSON stores text as plain UTF-8, so a search of the raw bytes finds the path inside any
    // string value.
    EXPECT_EQ (body.find (folder.get().getFullPathName().toStdString()), std::string::npos);
    // The creator's dictionary keeps its fields.
    EXPECT_EQ (metadata->getString ("FilePath"), file.getFullPathName());
}
}
