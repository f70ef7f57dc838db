/*
 * Builds a transfer from script arguments and runs it through the conversion engine on a pool
 * thread. Making the job does the file-metadata work: fromLua checks the arguments, creates the
 * folder and calls the constructor, which fills the record and then creates the conversion. runJob
 * later prepares that conversion under a process-wide lock and runs it outside the lock. It
 * reports failure only through the log, since its status is the same either way.
 */
#include "foundation/stores/jobs/TransferThreadPoolJob.h"
#include "foundation/stores/jobs/JobLogging.h"
#include "foundation/values/QLCFDictionary.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "scripting/binding/LuaUtils.h"
#include "transfer/conversion/QLFileConversion.h"

namespace
{
// The conversion engine's set-up is never run twice at once; the conversions run in parallel.
juce::CriticalSection& setupLock()
{
    static juce::CriticalSection lock;
    return lock;
}
}

const juce::StringArray& TransferThreadPoolJob::carriedKeys()
{
    // The prefixes matter: completeRecordFromSource ties keys starting with "_ferrite" or "_vst"
    // to the copyDSP option and carries the others regardless of it.
    static const juce::StringArray keys { "_PersistentUMID", "_MarkerList", "_ferriteProps", "_ferriteSignature",
                                          "_vstProps", "_vstPropData", "_vstv4Signature", "_vstSignature" };
    return keys;
}

TransferThreadPoolJob::TransferThreadPoolJob (const juce::String& source, const juce::String& destination,
                                              const juce::ValueTree& transferOptions,
                                              boost::shared_ptr<QLCFDictionary> metadata)
    : juce::ThreadPoolJob ("TransferThreadPoolJob"),
      record (std::move (metadata)),
      sourcePath (source),
      destinationFolder (destination),
      options (transferOptions)
{
    if (sourcePath.isNotEmpty())
        completeRecordFromSource();

    conversion = boost::make_shared<QLFileConversion> (false, options);
}

TransferThreadPoolJob::~TransferThreadPoolJob() = default;

void TransferThreadPoolJob::completeRecordFromSource()
{
    // A web address has no local file to read, so the record stays as it was passed, possibly
    // null.
    if (sourcePath.startsWith ("http"))
        return;

    const auto file = jobs::fileForPath (sourcePath);
    if (! file.existsAsFile())
        return;

    QLAudioScanner scanner (file);
    std::unique_ptr<MetadataIO> reader (scanner.openMetadataIODefault (1));
    const auto fileMetadata = reader != nullptr ? reader->getMetadata() : nullptr;

    // With no record given, the file's metadata is adopted whole, and may itself be null. The key
    // list and copyDSP apply only when merging into a given record.
    if (record == nullptr)
    {
        record = fileMetadata;
        return;
    }

    if (fileMetadata == nullptr)
        return;

    const bool copyDSP = (bool) options.getProperty ("copyDSP", false);

    for (auto& key : carriedKeys())
    {
        // Plug-in and sampler state travels only when the user asked for DSP settings too.
        if (! copyDSP && (key.startsWith ("_ferrite") || key.startsWith ("_vst")))
            continue;

        // A key the file has replaces the record's value; a key it lacks leaves that value alone.
        // With copyDSP off, only "_PersistentUMID" and "_MarkerList" can be carried.
        if (fileMetadata->hasKey (key))
            record->setValue (fileMetadata->getValue (key), key);
    }
}

const char* const TransferThreadPoolJob::luaTypeName = "qltransferjob";
const LuaMethodEntry<TransferThreadPoolJob> TransferThreadPoolJob::luaMethods[] = { { nullptr, nullptr } };

std::unique_ptr<TransferThreadPoolJob> TransferThreadPoolJob::fromLua (lua_State* L)
{
    // Every check comes before anything is built: a raised error skips C++ destructors.
    const int count = lua_gettop (L);
    // Exactly four arguments are needed, so a script without metadata must pass an explicit nil.
    if (count != 4 || ! lua_isstring (L, 1) || ! lua_isstring (L, 2) || ! lua_istable (L, 3)
         || (! lua_isnil (L, 4) && ! lua_istable (L, 4)))
        jobs::raise (L, "invalid parameters");

    if (lua_objlen (L, 2) == 0)   // no folder to create
        jobs::raise (L, "invalid parameters");

    {
        // Slot 5 receives the error message or nil. Lua keeps its own copy of the message, so it
        // outlives the strings destroyed at the end of this block.
        const auto folder = jobs::fileForPath (jobs::stringArgument (L, 2));
        const auto created = folder.createDirectory();
        if (created.failed())
            lua_pushstring (L, created.getErrorMessage().toRawUTF8());
        else
            lua_pushnil (L);
    }

    if (! lua_isnil (L, -1))
        lua_error (L);   // the folder's failure message, raised once the scope above is gone
    lua_pop (L, 1);

    boost::shared_ptr<QLCFDictionary> metadata;
    if (lua_istable (L, 4))
    {
        // The constructor takes no stack index, so the table is put on top for it; the pop
        // restores the four arguments.
        lua_pushvalue (L, 4);
        metadata = boost::make_shared<QLCFDictionary> (L);
        lua_pop (L, 1);
    }

    juce::ValueTree prefs ("valuePrefs");
    lua_pushvalue (L, 3);
    luaTableToValueTreeProperties (L, prefs);
    lua_pop (L, 1);

    return std::make_unique<TransferThreadPoolJob> (jobs::stringArgument (L, 1),
                                                    jobs::fileForPath (jobs::stringArgument (L, 2)).getFullPathName(),
                                                    prefs, std::move (metadata));
}

juce::ThreadPoolJob::JobStatus TransferThreadPoolJob::runJob()
{
    jassert (sourcePath.isNotEmpty() && destinationFolder.isNotEmpty());

    // A failed set-up drops the conversion, so running the job again ends here without a second
    // log row.
    if (conversion == nullptr)
        return jobHasFinished;

    const int recordId = jobs::loggedRecordId (record);
    {
        const juce::ScopedLock sl (setupLock());
        const int option = (int) options.getProperty ("xferOption", 0);
        juce::String prepared;
        // The engine's set-up can fail by returning text or by throwing it. Both end up in
        // prepared, where empty text means success; exceptions of other types are not caught here.
        try
        {
            prepared = conversion->setupSound (sourcePath, record, destinationFolder, option);
        }
        catch (const juce::String& text)
        {
            prepared = text;
        }

        if (prepared.isNotEmpty())
        {
            jobs::logError (recordId, sourcePath, prepared);
            conversion.reset();
            return jobHasFinished;
        }
    }

    // Without a record the failure is still worth a row: the batch would otherwise show a
    // transfer that wrote nothing as a success.
    if (conversion->runOnCallingThread() <= 0)
        jobs::logError (recordId, sourcePath, "No Audio in Transferred File");

    return jobHasFinished;
}
