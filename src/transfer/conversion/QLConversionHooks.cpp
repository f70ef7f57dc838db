/*
 * Keeps one process-wide table of replaceable functions and calls them for the conversion code.
 * Setters write to the table under its lock; callers copy the function they need out under the
 * same lock and run the copy once the lock is free. Where nothing is installed, a call gives null,
 * false or zero, or does nothing. The remaining functions build Lua states for scripts, with
 * newEmbeddingState working on top of newNamingState.
 */
#include "transfer/conversion/QLConversionHooks.h"
#include "scripting/modules/LuaSearchPaths.h"

#include "metadata/writerbase/AudioWriter.h"
#include "scripting/modules/LuaModules.h"
#include "platform/text/QLUTF8Text.h"

#include <lua.hpp>

#include <mutex>
#include "platform/system/QLProgramFiles.h"

namespace
{
struct ConversionHookTable
{
    // Guards every function below; the table is reached from setters and callers that may be on
    // different threads.
    std::mutex lock;
    QLConversionHooks::AAFWriterFactory aafWriter;
    QLConversionHooks::AAFReadBack aafReadBack;
    QLConversionHooks::UserPrefsRegistrar userPrefs;
    QLConversionHooks::EmbeddingWriterFactory embeddingWriters;
    QLConversionHooks::PathFields pathFields;
    QLConversionHooks::SourcePicture sourcePicture;
    QLConversionHooks::TransferLog transferLog;
    QLConversionHooks::RackStateStore rackStateStore;
};

ConversionHookTable& conversionHooks()
{
    // Built on first use, so a setter that runs during static initialisation of another source
    // file still finds a constructed table.
    static ConversionHookTable table;
    return table;
}

/** A copy of one installed function, taken under the table's lock. */
template <typename Function>
Function installedHook (Function ConversionHookTable::* member)
{
    auto& table = conversionHooks();
    const std::lock_guard<std::mutex> held (table.lock);
    // The return value is copied before the guard is destroyed. The caller can therefore run a
    // slow function, or one that installs another hook, without holding the lock, and a
    // replacement made meanwhile does not affect the running copy.
    return table.*member;
}

template <typename Function>
void installHook (Function ConversionHookTable::* member, Function function)
{
    auto& table = conversionHooks();
    const std::lock_guard<std::mutex> held (table.lock);
    table.*member = std::move (function);
}
}

void QLConversionHooks::setEmbeddingMetadata (EmbeddingWriterFactory writers, PathFields pathFields, SourcePicture sourcePicture)
{
    auto& table = conversionHooks();
    // One lock spans the three assignments, so no reader finds the table between them. Two
    // separate calls to installedHook can still fall on either side of a replacement.
    const std::lock_guard<std::mutex> held (table.lock);
    table.embeddingWriters = std::move (writers);
    table.pathFields = std::move (pathFields);
    table.sourcePicture = std::move (sourcePicture);
}

std::unique_ptr<QLConversionHooks::EmbeddingWriter> QLConversionHooks::openEmbeddingWriter (const juce::File& file)
{
    const auto factory = installedHook (&ConversionHookTable::embeddingWriters);
    return factory != nullptr ? factory (file) : nullptr;
}

void QLConversionHooks::setPathFields (const juce::File& file, boost::shared_ptr<QLCFDictionary> record)
{
    // An empty std::function tests false here; calling it instead would throw
    // std::bad_function_call.
    if (const auto fields = installedHook (&ConversionHookTable::pathFields))
        fields (file, std::move (record));
}

std::unique_ptr<juce::MemoryBlock> QLConversionHooks::sourcePictureBehind (const QLCFDictionary& record, const juce::File& source)
{
    const auto picture = installedHook (&ConversionHookTable::sourcePicture);
    return picture != nullptr ? picture (record, source) : nullptr;
}

void QLConversionHooks::setTransferLog (TransferLog log)
{
    installHook (&ConversionHookTable::transferLog, std::move (log));
}

void QLConversionHooks::logFileTransfer (const juce::String& name, const juce::String& path, const juce::String& umid,
                                         bool mainStem, boost::shared_ptr<QLCFDictionary> notice)
{
    if (const auto log = installedHook (&ConversionHookTable::transferLog))
        log (name, path, umid, mainStem, std::move (notice));
}

void QLConversionHooks::setRackStateStore (RackStateStore store)
{
    installHook (&ConversionHookTable::rackStateStore, std::move (store));
}

void QLConversionHooks::storeRackState (QLVSTSource& rack, boost::shared_ptr<QLCFDictionary> record,
                                        const QLCFArray* serialisedState)
{
    if (const auto store = installedHook (&ConversionHookTable::rackStateStore))
        store (rack, std::move (record), serialisedState);
}

void QLConversionHooks::setAAFWriter (AAFWriterFactory factory, AAFReadBack readBack)
{
    auto& table = conversionHooks();
    const std::lock_guard<std::mutex> held (table.lock);
    table.aafWriter = std::move (factory);
    table.aafReadBack = std::move (readBack);
}

std::unique_ptr<AudioWriter> QLConversionHooks::createAAFWriter (const juce::String& path, const juce::String& name,
                                                                 const juce::StringPairArray& metadata, int channels,
                                                                 int sampleRate, int bitDepth, juce::String& error)
{
    const auto factory = installedHook (&ConversionHookTable::aafWriter);
    if (factory == nullptr)
    {
        // A caller gets a null writer both here and from a factory that fails, so the text is what
        // tells the two apart.
        error = "no AAF writer installed";
        return nullptr;
    }

    return factory (path, name, metadata, channels, sampleRate, bitDepth, error);
}

bool QLConversionHooks::readsBackAsAAF (const juce::String& path)
{
    const auto check = installedHook (&ConversionHookTable::aafReadBack);
    return check != nullptr && check (path);
}

void QLConversionHooks::setUserPrefsRegistrar (UserPrefsRegistrar registrar)
{
    installHook (&ConversionHookTable::userPrefs, std::move (registrar));
}

int QLConversionHooks::registerUserPrefs (lua_State* L, const juce::ValueTree& tree)
{
    const auto registrar = installedHook (&ConversionHookTable::userPrefs);
    return registrar != nullptr ? registrar (L, tree) : 0;
}

int QLConversionHooks::registerNamingLuaModule (lua_State* L)
{
    // The array keeps its size in its type when handed to registerLuaModuleSet, so a name added
    // here needs no separate count. The order of the names is the order documented in the header.
    static const char* const set[] = { "qlregex", "qlmemoryblock", "qlstring", "qlname", "qllogger",
                                       "strutil", "qlstringarray", "qlalertwindow", "ql" };
    return registerLuaModuleSet (L, set);
}

lua_State* QLConversionHooks::newNamingState (const juce::Array<juce::File>& folders, const juce::File& supportFolder)
{
    // The state belongs to this function until it is returned; from then on the caller has to
    // close it.
    auto* L = luaL_newstate();
    if (L == nullptr)
        return nullptr;

    // This has to come before the path is edited, because the `package` table read below is
    // created by the standard libraries.
    openLuaLibraries (L);

    const auto program = QLProgramFiles::programFolder();
    // The caller's folders stay in front, so a module found there hides one of the same name in
    // the support or program folders.
    juce::Array<juce::File> searched (folders);
    searched.add (supportFolder);
    searched.add (program.getChildFile ("Helpers"));
    searched.add (program.getChildFile ("Resources"));

    juce::String path;
    // Lua puts the module name in place of the question mark. The closing semicolon of each entry
    // lets Lua's own path be appended directly after the loop.
    for (auto& folder : searched)
        path << folder.getFullPathName() << "/?.lua;";

    lua_getglobal (L, "package");
    lua_getfield (L, -1, "path");
    // The text is copied into the juce::String before the pop, as Lua may collect a string that is
    // no longer on the stack.
    path << QLUTF8Text::toString (lua_tostring (L, -1));
    lua_pop (L, 1);
    lua_pushstring (L, path.toRawUTF8());
    // Setting the field pops the new string and leaves `package` on top, which the next pop
    // removes, so the stack ends as it began.
    lua_setfield (L, -2, "path");
    lua_pop (L, 1);

    registerNamingLuaModule (L);
    return L;
}

lua_State* QLConversionHooks::newEmbeddingState (const juce::File& supportFolder, juce::String& failure)
{
    auto* L = newNamingState ({}, supportFolder);
    if (L == nullptr)
        return nullptr;

    // A failure here is logged and the state is still used: scripts that do not call the embedding
    // functions can run without them.
    if (runLuaEmbedSupportRegistrar (L) != 1)
        juce::Logger::writeToLog ("transferembedscript: the embedding functions could not be installed");

    // The script is the user's own: without one the metadata goes in as the record holds it (the
    // log says so once); only a script that is there and fails to load is a failure.
    juce::String message;
    const auto loaded = requireUserModule (L, "transferembedscript", message);
    if (loaded == LuaUserModule::failed)
        failure = message.isNotEmpty() ? message : juce::String ("transferembedscript could not be loaded");
    // Covers both the absent and the failed module. The failure text is written just for the
    // failed one and is not cleared here, so a caller that passes an empty string can tell the two
    // null results apart.
    if (loaded != LuaUserModule::loaded)
    {
        lua_close (L);
        return nullptr;
    }
    return L;
}
