#include "transfer/embedding/QLEmbedQueue.h"

#include "foundation/files/FileNameHelpers.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "scanning/gateway/QLScanArtwork.h"
#include "scripting/modules/LuaModules.h"
#include "scripting/modules/LuaPrint.h"
#include "scripting/modules/LuaSearchPaths.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>

namespace
{
juce::CriticalSection instanceLock;
QLEmbedQueue* instance = nullptr;

juce::CriticalSection embedderLock;
MetadataEmbedder& embedderSlot()
{
    static MetadataEmbedder embedder;
    return embedder;
}

const char* const embedScriptAbsentKey = "ql.embedscriptAbsent";

/** Notes in the state that its embed module is not installed, so that stems meet no missing hook. */
void markEmbedScriptAbsent (lua_State* L)
{
    lua_pushboolean (L, 1);
    lua_setfield (L, LUA_REGISTRYINDEX, embedScriptAbsentKey);
}

bool isEmbedScriptAbsent (lua_State* L)
{
    lua_getfield (L, LUA_REGISTRYINDEX, embedScriptAbsentKey);
    const bool absent = lua_toboolean (L, -1) != 0;
    lua_pop (L, 1);
    return absent;
}

void embedQueueReportError (const juce::String& text)
{
    juce::Logger::writeToLog (text);
    QLAlertPresenter::showMessage ("ERROR", text);
}
}

//==============================================================================
QLLuaEmbedWorker::QLLuaEmbedWorker()
{
    state = luaL_newstate();
    if (state == nullptr)
        return;

    // A job state as the scripting host makes them: the module set, qlprint and the program's
    // script folders, where the program's own embed module lies beside the user's.
    openLuaLibraries (state);
    registerLuaModules (state);
    registerLuaPrint (state);
    runLuaScriptFoldersRegistrar (state);

    // The script's hook calls the embedding functions, so they must exist before it loads.
    if (runLuaEmbedSupportRegistrar (state) != 1)
        juce::Logger::writeToLog ("embedscript: the embedding functions could not be installed");

    // The module is the user's: one that is not there leaves the standard write to every stem.
    juce::String message;
    const auto loaded = requireUserModule (state, "embedscript", message);
    if (loaded == LuaUserModule::failed)
        embedQueueReportError (juce::String::formatted ("[ ERROR ] %d:", 1) + message);
    else if (loaded == LuaUserModule::absent)
        markEmbedScriptAbsent (state);
    lua_settop (state, 0);
}

QLLuaEmbedWorker::~QLLuaEmbedWorker()
{
    if (state != nullptr)
        lua_close (state);
}

//==============================================================================
QLEmbedQueue* QLEmbedQueue::getInstance()
{
    const juce::ScopedLock sl (instanceLock);
    if (instance == nullptr)
        instance = new QLEmbedQueue();
    return instance;
}

void QLEmbedQueue::deleteInstance()
{
    QLEmbedQueue* old = nullptr;
    {
        const juce::ScopedLock sl (instanceLock);
        old = instance;
        instance = nullptr;
    }
    delete old;
}

QLEmbedQueue::~QLEmbedQueue()
{
    {
        const juce::ScopedLock sl (instanceLock);
        if (instance == this)
            instance = nullptr;
    }
    const juce::ScopedLock sl (lock);
    workers.clear();
}

QLLuaEmbedWorker::Ptr QLEmbedQueue::getWorker (juce::int64 key)
{
    {
        const juce::ScopedLock sl (lock);
        if (workers.contains (key))
            return workers[key];
    }

    // Made outside the lock: loading the script must not hold up the other threads' lookups.
    QLLuaEmbedWorker::Ptr worker (new QLLuaEmbedWorker());
    const juce::ScopedLock sl (lock);
    workers.set (key, worker);
    return worker;
}

lua_State* QLEmbedQueue::getWorkerState (juce::int64 key)
{
    auto worker = getWorker (key);
    return worker != nullptr ? worker->getState() : nullptr;
}

void setMetadataEmbedder (MetadataEmbedder embedder)
{
    const juce::ScopedLock sl (embedderLock);
    embedderSlot() = std::move (embedder);
}

//==============================================================================
namespace
{
enum class EmbedScriptOutcome { standardWrite, writtenByScript, failed };

/** Hands one stem to the state's `embedMetadata`: true and a table replaces the record, true
    alone takes the stem as written by the script. */
EmbedScriptOutcome embedQueueRunScript (lua_State* L, boost::shared_ptr<QLCFDictionary>& record, MetadataIO* writer,
                                        int stem, int stems)
{
    lua_settop (L, 0);
    lua_getglobal (L, "embedMetadata");
    if (! lua_isfunction (L, -1))
    {
        // An embed script need not define the hook: without it the standard write follows.
        if (! isEmbedScriptAbsent (L))
            juce::Logger::writeToLog ("JUCE Assertion failure in core/QLEmbedQueue: embedMetadata is not a function");
        lua_settop (L, 0);
        return EmbedScriptOutcome::standardWrite;
    }

    if (! record->pushToLua (L, true))
        lua_newtable (L);
    const auto own = writer != nullptr ? writer->getMetadata() : nullptr;
    if (own == nullptr || ! own->pushToLua (L, true))
        lua_newtable (L);
    lua_newtable (L);
    lua_pushboolean (L, stem == 0 ? 1 : 0);
    lua_setfield (L, -2, "firststem");
    lua_pushinteger (L, stem + 1);
    lua_setfield (L, -2, "currentstem");
    lua_pushinteger (L, stems);
    lua_setfield (L, -2, "totalstems");

    lua_pushlightuserdata (L, writer);
    lua_setglobal (L, "MDWriter");

    const int status = lua_pcall (L, 3, LUA_MULTRET, 0);
    lua_pushnil (L);
    lua_setglobal (L, "MDWriter");   // the writer is closed after this stem

    if (status != 0)
    {
        const char* message = lua_tostring (L, -1);
        embedQueueReportError (juce::String::formatted ("[ ERROR ] %d:", status) + QLUTF8Text::toString (message != nullptr ? message : ""));
        lua_settop (L, 0);
        return EmbedScriptOutcome::failed;
    }

    auto outcome = EmbedScriptOutcome::standardWrite;
    const int results = lua_gettop (L);
    if (results >= 1 && lua_toboolean (L, 1))
    {
        if (results >= 2 && lua_istable (L, 2))
        {
            lua_pushvalue (L, 2);
            record = boost::make_shared<QLCFDictionary> (L);
        }
        else
        {
            outcome = EmbedScriptOutcome::writtenByScript;
        }
    }

    lua_settop (L, 0);
    lua_gc (L, LUA_GCCOLLECT, 0);
    return outcome;
}
}

juce::Result embedMetadataInFiles (const juce::File& file, const QLCFDictionary& record, int useScript,
                                   lua_State* workerState, bool markers, bool geo, bool save)
{
    auto values = boost::make_shared<QLCFDictionary> (record);
    if (! values->hasKey ("Picture"))
        values->setNull ("Picture");   // the writer then removes the file's picture

    if (! knownAudioExtensions().contains (file.getFileExtension().toLowerCase()))
        return juce::Result::ok();

    // A file that is not there cannot take the record: saying so keeps copy jobs, workflows and
    // the metadata commands from counting it as embedded.
    if (! file.existsAsFile())
        return juce::Result::fail ("no mdwriter");

    // One date for every stem, read back from each afterwards: a write that did not arrive
    // fails rather than passing.
    const auto now = juce::Time::getCurrentTime();
    const auto embedDate = juce::String (now.getDayOfMonth()) + " " + now.getMonthName (true) + " " + juce::String (now.getYear())
                           + " " + juce::String (now.getHours()) + juce::String::formatted (":%02d:%02d", now.getMinutes(), now.getSeconds());

    juce::StringArray stems, suffixes;
    findSplitChannelSiblings (file, stems, suffixes);
    if (stems.isEmpty())
        stems.add (file.getFullPathName());

    MetadataEmbedder embedder;
    {
        const juce::ScopedLock sl (embedderLock);
        embedder = embedderSlot();
    }

    jassert (useScript == 0 || workerState != nullptr);
    for (int i = 0; i < stems.size(); ++i)
    {
        const juce::File stem (stems[i]);
        std::unique_ptr<MetadataIO> writer;
        {
            QLAudioScanner scanner (stem);
            writer.reset (scanner.openMetadataIO (true, false, false));
        }
        if (writer == nullptr && ! embedder)
            return juce::Result::fail ("no mdwriter");

        const auto keys = values->getAllKeys();

        if (useScript != 0 && workerState != nullptr)
        {
            const auto outcome = embedQueueRunScript (workerState, values, writer.get(), i, stems.size());
            if (outcome == EmbedScriptOutcome::failed)
                return juce::Result::fail ("script error");
            if (outcome == EmbedScriptOutcome::writtenByScript)
                continue;
        }

        // A stem keeps the picture it holds where the record has only the library's reduced
        // copy of it (the record's own for every later stem).
        std::unique_ptr<juce::MemoryBlock> libraryCopy;
        if (values->getValueType ("Picture") == QLCFDictionary::typeData)
            if (const auto own = QLAudioScanner (stem).getMetadata())
                if (const auto picture = QLScanArtwork::sourcePictureBehind (*values, *own))
                {
                    libraryCopy = values->getData ("Picture");
                    values->setData (*picture, "Picture");
                }
        const auto restorePicture = [&] { if (libraryCopy != nullptr) values->setData (*libraryCopy, "Picture"); };

        values->setString ("Metadata embedded by Quillon.", "Encoder");
        values->setString (embedDate, "EmbedDate");

        if (embedder)
        {
            writer.reset();
            const auto written = embedder (stem, *values, workerState);
            restorePicture();
            if (written.failed())
                return written;
            continue;
        }

        // A writer that read the file back itself has judged its write by the same values.
        const bool checked = writer->writeRecord (values, true, save, &keys, markers, geo) && writer->checksItsWrites();
        restorePicture();
        writer.reset();   // closed before the file is read back
        if (checked)
            continue;

        const auto readBack = QLAudioScanner (stem).getMetadata();
        if (readBack == nullptr || readBack->getString ("EmbedDate") != embedDate)
        {
            juce::Logger::writeToLog ("JUCE Assertion failure in core/QLEmbedQueue: " + stem.getFullPathName()
                                      + " does not hold the record just embedded");
            if (readBack != nullptr)
            {
                const auto pairs = readBack->toStringPairArray();
                for (int k = 0; k < pairs.size(); ++k)
                    juce::Logger::writeToLog ("    " + pairs.getAllKeys()[k] + " = " + pairs.getAllValues()[k]);
            }
            return juce::Result::fail ("verification failure");
        }
    }
    return juce::Result::ok();
}
