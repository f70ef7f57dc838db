/*
 * Exercises the copy and transfer jobs both when built directly and when built from Lua arguments.
 * LoggedRun provides a process logger on its own file, runInPool runs a job and frees it, and
 * errors() turns the logged rows into strings to compare with a table of cases. Some transfer jobs
 * are only constructed, because the constructor already completes the record. Metadata reading and
 * embedding go through global hooks, which a test installs before the job needs them and sets back
 * to empty afterwards.
 */
#include "QLTestSupport.h"
#include "QLFaultInjection.h"

#include "foundation/stores/jobs/CopyThreadPoolJob.h"
#include "foundation/stores/jobs/TransferThreadPoolJob.h"
#include "foundation/values/QLCFDictionary.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/MetadataReaderHooks.h"
#include "scripting/stores/QLLuaProcessLogger.h"
#include "transfer/embedding/QLEmbedQueue.h"

#include <cerrno>
#include <memory>

namespace
{
// A process logger on a fresh file for the test's lifetime, and the rows it received.
struct LoggedRun
{
    // The initializer uses folder, so folder must stay declared above logger: members are built in
    // declaration order.
    LoggedRun() : logger (QLLuaProcessLogger::getOrCreate (folder.child ("log.sqlite"))) {}
    // The destructor body runs before the members are destroyed, so the embed queue goes while the
    // logger and its folder still exist.
    ~LoggedRun()  { QLEmbedQueue::deleteInstance(); }

    // Gives one string per row, in the order of logging, with the parts joined as
    // recid|error|type, for example "-1|/some/path|source file missing".
    juce::StringArray errors()
    {
        juce::StringArray rows;
        auto statement = logger->getDatabase()->prepare ("SELECT recid, error, type FROM errors ORDER BY id");
        for (auto row = statement->executeAndFetchRow(); ! row.empty(); row = statement->fetchRow())
            rows.add (sqliteRowGetString (row, 0) + "|" + sqliteRowGetString (row, 1) + "|" + sqliteRowGetString (row, 2));
        return rows;
    }

    qltest::TempFolder folder;
    QLLuaProcessLogger::Ptr logger;
};

// Runs a job on a pool thread, as the file copier does, and waits for it.
/** Runs the job on a pool thread and deletes it once the pool has let go of it. */
void runInPool (juce::ThreadPoolJob* job)
{
    // Declared before the pool, so it is destroyed after it. The pool is told not to delete the
    // job (the false below), which leaves this pointer as the sole owner.
    std::unique_ptr<juce::ThreadPoolJob> owned (job);
    juce::ThreadPool pool (1);
    pool.addJob (job, false);
    // Waits at most 20 seconds, so a job that hangs does not block the test here for ever.
    pool.waitForJobToFinish (job, 20000);
}

// Writes a 16-bit stereo file at 48000 Hz with constant samples, 0.25 on the left and -0.25 on the
// right. The file is complete once the writer is destroyed at the end of the function.
void writeWav (const juce::File& file, int frames)
{
    file.getParentDirectory().createDirectory();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), 48000, 2, 16, {}, 0));
    // The writer now owns the stream and deletes it, so keeping it here as well would free it
    // twice.
    stream.release();
    juce::AudioBuffer<float> buffer (2, frames);
    for (int i = 0; i < frames; ++i)
        buffer.setSample (0, i, 0.25f), buffer.setSample (1, i, -0.25f);
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

// Makes every file's own metadata hold the plug-in state and markers a transfer may carry.
class PlantedReader : public MetadataIO
{
public:
    explicit PlantedReader (const juce::File& f) : MetadataIO (f, "WAVE")
    {
        metadata->setString ("from file", "Description");
        // The text includes the file name, so a test can tell these markers from the "old markers"
        // that recordWithId puts under the same key.
        metadata->setString ("markers of " + f.getFileName(), "_MarkerList");
        metadata->setString ("vst state", "_vstProps");
        metadata->setString ("sampler state", "_ferriteProps");
    }

    // Reports success without looking at the file; the metadata was already filled in by the
    // constructor.
    bool readAudioProperties() override  { return true; }
};

struct PlantedFileMetadata
{
    // The hook is global for "WAVE" files, so an object of this type has to be alive while the
    // jobs that read metadata are constructed. The destructor puts an empty hook back, which keeps
    // the planted values out of later tests.
    PlantedFileMetadata()
    {
        setMetadataReader ("WAVE", [] (const juce::File& file, const juce::String&, bool, bool) -> std::unique_ptr<MetadataIO>
        {
            return std::make_unique<PlantedReader> (file);
        });
    }
    ~PlantedFileMetadata()  { setMetadataReader ("WAVE", {}); }
};

juce::ValueTree optionsWith (bool copyDSP)
{
    juce::ValueTree options ("valuePrefs");
    options.setProperty ("copyDSP", copyDSP, nullptr);
    options.setProperty ("xferOption", 0, nullptr);
    return options;
}

// The old markers let a test see whether a job replaced the value or left it alone.
boost::shared_ptr<QLCFDictionary> recordWithId (int id)
{
    auto record = boost::make_shared<QLCFDictionary>();
    record->setInt (id, "RecID");
    record->setString ("old markers", "_MarkerList");
    return record;
}
}

TEST (CopyThreadPoolJob, CopiesLeaveExistingFilesAloneAndLogEveryFailure)
{
    // Each case prepares source and destination in its own way, then names the content and the log
    // rows the copy must leave. An existing file keeps its old content without a logged row,
    // whereas an empty folder at the destination is replaced by the copy.
    struct Case
    {
        const char* name;
        std::function<void (const juce::File& src, const juce::File& dst)> prepare;
        const char* expectedContent;   // of the destination afterwards; null: not a file
        juce::StringArray expectedRows;  // "%s" stands for the source, "%d" for the destination path
        bool fullDisk = false;           // the destination's folder takes no more bytes
    };

    const Case cases[] = {
        { "plain copy", [] (auto& s, auto&) { s.replaceWithText ("new"); }, "new", {} },
        { "existing destination", [] (auto& s, auto& d) { s.replaceWithText ("new"); d.replaceWithText ("old"); }, "old", {} },
        { "empty folder in the way", [] (auto& s, auto& d) { s.replaceWithText ("new"); d.createDirectory(); }, "new", {} },
        { "missing source", [] (auto&, auto&) {}, nullptr, { "-1|%s|source file missing" } },
        { "folder as source", [] (auto& s, auto&) { s.createDirectory(); }, nullptr, { "-1|%d|unable to copy file" } },
        // It used to leave an empty file, logged nothing, and went on to embed into it.
        { "full disk", [] (auto& s, auto&) { s.replaceWithText ("new"); }, nullptr, { "-1|%d|unable to copy file" }, true },
    };

    for (const auto& c : cases)
    {
        // A new folder and log for each case, so that rows from one case cannot show up in the
        // next.
        LoggedRun run;
        const auto source = run.folder.child ("in/source.wav");
        const auto destination = run.folder.child ("out/deeper/copy.wav");
        source.getParentDirectory().createDirectory();
        destination.getParentDirectory().createDirectory();
        c.prepare (source, destination);

        {
            // Writes fail with ENOSPC below out/deeper. The log file lies in the folder above,
            // outside the full one, so the job can still record its failure. The fault ends with
            // this scope, before the results are read.
            const qlfault::Armed full ({ qlfault::Call::write, ENOSPC,
                                         c.fullDisk ? destination.getParentDirectory().getFullPathName().toStdString() : std::string(), 0, -1 });
            runInPool (new CopyThreadPoolJob (source, destination, {}));
        }

        if (c.expectedContent != nullptr)
            EXPECT_EQ (destination.loadFileAsString(), c.expectedContent) << c.name;
        else
            EXPECT_FALSE (destination.existsAsFile()) << c.name;

        // The temporary paths are known only at run time, so "-1|%d|unable to copy file" gets the
        // full path of copy.wav in place of %d before the comparison.
        juce::StringArray expected;
        for (auto row : c.expectedRows)
            expected.add (row.replace ("%s", source.getFullPathName()).replace ("%d", destination.getFullPathName()));
        EXPECT_EQ (run.errors(), expected) << c.name;
    }
}

TEST (CopyThreadPoolJob, RecordIsEmbeddedThroughTheThreadsWorkerStateAndFailuresAreLogged)
{
    LoggedRun run;
    const auto source = run.folder.child ("a.wav");
    source.replaceWithText ("audio");

    // Without a metadata writer the copy stays and the failure is a row.
    const auto first = run.folder.child ("copies/a.wav");
    // The record has RecID 3, yet the row expected below starts with -1: this failure is logged
    // without the record's id.
    runInPool (new CopyThreadPoolJob (source, first, recordWithId (3)));
    EXPECT_TRUE (first.existsAsFile());
    EXPECT_EQ (run.errors(), juce::StringArray ({ "-1|" + first.getFullPathName() + "|no mdwriter" }));

    juce::File embeddedInto;
    int recordId = 0;
    lua_State* state = nullptr;
    // The lambda writes to locals by reference from the pool thread. runInPool waits for the job
    // before they are read, and the hook is cleared before they go out of scope.
    setMetadataEmbedder ([&] (const juce::File& f, const QLCFDictionary& record, lua_State* L)
    {
        embeddedInto = f;
        recordId = record.getInt ("RecID");
        state = L;
        return juce::Result::ok();
    });

    const auto second = run.folder.child ("copies/b.wav");
    runInPool (new CopyThreadPoolJob (source, second, recordWithId (7)));
    setMetadataEmbedder ({});

    EXPECT_EQ (embeddedInto, second);
    EXPECT_EQ (recordId, 7);
    EXPECT_NE (state, nullptr);
    // The one row is still that of the first copy, so the successful embedding added none.
    EXPECT_EQ (run.errors().size(), 1);
}

TEST (TransferThreadPoolJob, RecordIsCompletedFromTheSourceFilesOwnMetadata)
{
    // Must come before the jobs below, since their constructors read the source's metadata. None
    // of these jobs is run.
    PlantedFileMetadata planted;
    qltest::TempFolder folder;
    const auto source = folder.child ("door.wav");
    writeWav (source, 10);
    const auto destination = folder.child ("out").getFullPathName();

    {
        // An "http" source keeps the record it was given, unchanged.
        auto record = recordWithId (4);
        TransferThreadPoolJob job ("http://example.invalid/door.wav", destination, optionsWith (true), record);
        // Compares pointers: the job holds the very same record object, not an equal one.
        EXPECT_EQ (job.record, record);
        EXPECT_EQ (job.record->getString ("_MarkerList"), "old markers");
        EXPECT_FALSE (job.record->hasKey ("_vstProps"));
    }
    {
        // No record: the file's whole metadata becomes the record.
        TransferThreadPoolJob job (source.getFullPathName(), destination, optionsWith (false), {});
        ASSERT_NE (job.record, nullptr);
        EXPECT_EQ (job.record->getString ("Description"), "from file");
        // The plug-in state is present although copyDSP is false, so that option does not filter a
        // record taken whole from the file.
        EXPECT_TRUE (job.record->hasKey ("_vstProps"));
    }

    struct Case { bool copyDSP; bool vstCarried; };
    // The markers come from the file in both cases, while the two plug-in keys are carried only
    // when copyDSP is true. With false, neither key may appear in the record.
    for (auto c : { Case { false, false }, Case { true, true } })
    {
        TransferThreadPoolJob job (source.getFullPathName(), destination, optionsWith (c.copyDSP), recordWithId (4));
        EXPECT_EQ (job.record->getString ("_MarkerList"), "markers of door.wav");   // replaced
        EXPECT_EQ (job.record->hasKey ("_vstProps"), c.vstCarried);
        EXPECT_EQ (job.record->hasKey ("_ferriteProps"), c.vstCarried);
        EXPECT_FALSE (job.record->hasKey ("Description"));   // only the carried keys
        EXPECT_NE (job.conversion, nullptr);
    }
}

TEST (TransferThreadPoolJob, RunWritesTheAudioOrLogsWhyNot)
{
    struct Case
    {
        const char* name;
        bool audioSource;
        bool remote;
        int recordId;   // 0: no record
        juce::StringArray expectedRows;   // "%s" stands for the source path
    };

    // In the rows for sources that are not audio, the path appears twice, once as the error and
    // once at the start of the type. The id in front is the record's own, 9 or 5 here, and -1 when
    // there is no record.
    const Case cases[] = {
        { "audio, with record",   true,  false, 9, {} },
        { "no audio, record",     false, false, 9, { "9|%s|%s - MetadataDictionary is NULL" } },
        { "no audio, no record",  false, false, 0, { "-1|%s|%s - MetadataDictionary is NULL" } },
        { "set-up fails",         true,  true,  5, { "5|%s|The transfer directory was not found." } },
    };

    for (const auto& c : cases)
    {
        LoggedRun run;
        const auto file = run.folder.child ("src/door.wav");
        if (c.audioSource)
            writeWav (file, 480);
        else
            file.getParentDirectory().createDirectory(), file.replaceWithText ("not audio");

        // "remote": the transfer folder is missing, a failure the set-up reports.
        const auto sourcePath = file.getFullPathName();
        const auto out = run.folder.child ("out");
        // Leaving the folder out is what makes the last case fail; its source is a valid audio
        // file, so the row can only come from the set-up.
        if (! c.remote)
            out.createDirectory();
        auto options = optionsWith (false);
        options.setProperty ("fileType", "wav", nullptr);
        // Together with the Filename set on the record below and the wav file type, this leads to
        // the output name door.wav that is opened at the end.
        options.setProperty ("filenameScheme", "<Filename:1>", nullptr);
        options.setProperty ("filenameLimit", 31, nullptr);
        options.setProperty ("sampleRate", 48000, nullptr);
        options.setProperty ("bitDepth", 16, nullptr);
        auto record = c.recordId != 0 ? recordWithId (c.recordId) : nullptr;
        if (record != nullptr)
            record->setString ("door.wav", "Filename");
        // runInPool takes ownership and deletes the job, so the pointer must not be used after
        // that call.
        auto* job = new TransferThreadPoolJob (sourcePath, out.getFullPathName(), options, record);
        runInPool (job);

        juce::StringArray expected;
        for (auto row : c.expectedRows)
            expected.add (row.replace ("%s", sourcePath));
        EXPECT_EQ (run.errors(), expected) << c.name;

        if (c.audioSource && ! c.remote)
        {
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (out.getChildFile ("door.wav")));
            ASSERT_NE (reader, nullptr) << c.name;
            // Source and options both use 48000 Hz, so the 480 frames written must come out as
            // 480.
            EXPECT_EQ (reader->lengthInSamples, 480);
        }
    }
}

namespace
{
// Lua C functions are plain function pointers and cannot capture anything, so the jobs they make
// are handed to the tests through this variable.
std::vector<std::unique_ptr<juce::ThreadPoolJob>> madeJobs;

int makeCopyJob (lua_State* L)
{
    // When the arguments are rejected, the Lua error leaves the function here, before the
    // push_back, so no entry is added.
    auto job = CopyThreadPoolJob::fromLua (L);
    madeJobs.push_back (std::move (job));
    return 0;
}

int makeTransferJob (lua_State* L)
{
    auto job = TransferThreadPoolJob::fromLua (L);
    madeJobs.push_back (std::move (job));
    return 0;
}

struct JobLua
{
    JobLua() : L (luaL_newstate())
    {
        luaL_openlibs (L);
        lua_register (L, "makeCopyJob", makeCopyJob);
        lua_register (L, "makeTransferJob", makeTransferJob);
        // Starts each test with an empty list, so that indexes and sizes refer to its own jobs.
        madeJobs.clear();
    }
    ~JobLua()  { lua_close (L); madeJobs.clear(); }

    // Returns an empty string on success and otherwise the error message, which is popped so that
    // the stack is as before for the next call.
    juce::String run (const juce::String& chunk)
    {
        if (luaL_dostring (L, chunk.toRawUTF8()) == 0)
            return {};
        juce::String message (lua_tostring (L, -1));
        lua_pop (L, 1);
        return message;
    }

    lua_State* L;
};
}

TEST (JobLuaConstructors, WrongArgumentsRaiseInvalidParameters)
{
    JobLua lua;
    // A copy takes exactly three arguments and a transfer exactly four. The record may be nil but
    // may not be left out: makeTransferJob('/a', '/tmp/x', {}) is refused, while the same call
    // with a final nil passes this check. Options must be a table and the transfer folder must not
    // be empty.
    for (auto* call : { "makeCopyJob()", "makeCopyJob('/a')", "makeCopyJob('/a', '/b', 5)",
                        "makeCopyJob('/a', '/b', {}, {})", "makeCopyJob('/a', {})",
                        "makeTransferJob('/a', '/tmp/x', {})", "makeTransferJob('/a', '/tmp/x', {}, 5)",
                        "makeTransferJob('/a', '/tmp/x', {}, nil, 1)", "makeTransferJob('/a', '/tmp/x', 5, nil)",
                        "makeTransferJob('/a', '', {}, nil)" })
        EXPECT_EQ (lua.run (call), "invalid parameters") << call;

    EXPECT_TRUE (madeJobs.empty());
}

TEST (JobLuaConstructors, ArgumentsBecomeTheJobsRecordOptionsAndFolder)
{
    PlantedFileMetadata planted;
    JobLua lua;
    qltest::TempFolder folder;
    const auto out = folder.child ("new/folder");

    EXPECT_EQ (lua.run ("makeCopyJob('/a.wav', '/b.wav', { RecID = 3, Description = 'door' })"), "");
    EXPECT_EQ (lua.run ("makeCopyJob('/a.wav', '/b.wav', nil)"), "");
    EXPECT_EQ (lua.run ("makeTransferJob('http://x/a.wav', '" + out.getFullPathName() + "', { xferOption = 2, copyDSP = true }, { RecID = 8 })"), "");
    // Fatal, because the three entries are indexed below in the order of the calls above.
    ASSERT_EQ (madeJobs.size(), 3u);

    auto* copy = dynamic_cast<CopyThreadPoolJob*> (madeJobs[0].get());
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->source, juce::File ("/a.wav"));
    EXPECT_EQ (copy->destination, juce::File ("/b.wav"));
    ASSERT_NE (copy->record, nullptr);
    EXPECT_EQ (copy->record->getInt ("RecID"), 3);
    EXPECT_EQ (copy->record->getString ("Description"), "door");
    // An explicit nil in Lua arrives as a null record, not as an empty dictionary.
    EXPECT_EQ (dynamic_cast<CopyThreadPoolJob*> (madeJobs[1].get())->record, nullptr);

    auto* transfer = dynamic_cast<TransferThreadPoolJob*> (madeJobs[2].get());
    ASSERT_NE (transfer, nullptr);
    EXPECT_TRUE (out.isDirectory());   // created at once
    EXPECT_TRUE (transfer->options.hasType ("valuePrefs"));
    EXPECT_EQ ((int) transfer->options.getProperty ("xferOption"), 2);
    EXPECT_EQ (transfer->record->getInt ("RecID"), 8);

    // A folder that cannot be made raises its failure message instead.
    const auto blocker = folder.child ("file");
    blocker.replaceWithText ("x");
    const auto message = lua.run ("makeTransferJob('/a.wav', '" + blocker.getFullPathName() + "/sub', {}, nil)");
    EXPECT_TRUE (message.isNotEmpty());
    EXPECT_NE (message, "invalid parameters");
}
