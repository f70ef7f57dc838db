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
    std::mutex lock;
    QLConversionHooks::AAFWriterFactory aafWriter;
    QLConversionHooks::AAFReadBack aafReadBack;
    QLConversionHooks::UserPrefsRegistrar userPrefs;
};

ConversionHookTable& conversionHooks()
{
    static ConversionHookTable table;
    return table;
}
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
    AAFWriterFactory factory;
    {
        auto& table = conversionHooks();
        const std::lock_guard<std::mutex> held (table.lock);
        factory = table.aafWriter;
    }

    if (factory == nullptr)
    {
        error = "no AAF writer installed";
        return nullptr;
    }

    return factory (path, name, metadata, channels, sampleRate, bitDepth, error);
}

bool QLConversionHooks::readsBackAsAAF (const juce::String& path)
{
    AAFReadBack check;
    {
        auto& table = conversionHooks();
        const std::lock_guard<std::mutex> held (table.lock);
        check = table.aafReadBack;
    }
    return check != nullptr && check (path);
}

void QLConversionHooks::setUserPrefsRegistrar (UserPrefsRegistrar registrar)
{
    auto& table = conversionHooks();
    const std::lock_guard<std::mutex> held (table.lock);
    table.userPrefs = std::move (registrar);
}

int QLConversionHooks::registerUserPrefs (lua_State* L, const juce::ValueTree& tree)
{
    UserPrefsRegistrar registrar;
    {
        auto& table = conversionHooks();
        const std::lock_guard<std::mutex> held (table.lock);
        registrar = table.userPrefs;
    }
    return registrar != nullptr ? registrar (L, tree) : 0;
}

int QLConversionHooks::registerNamingLuaModule (lua_State* L)
{
    static const char* const set[] = { "qlregex", "qlmemoryblock", "qlstring", "qlname", "qllogger",
                                       "strutil", "qlstringarray", "qlalertwindow", "ql" };
    return registerLuaModuleSet (L, set);
}

lua_State* QLConversionHooks::newNamingState (const juce::Array<juce::File>& folders, const juce::File& supportFolder)
{
    auto* L = luaL_newstate();
    if (L == nullptr)
        return nullptr;

    openLuaLibraries (L);

    const auto program = QLProgramFiles::programFolder();
    juce::Array<juce::File> searched (folders);
    searched.add (supportFolder);
    searched.add (program.getChildFile ("Helpers"));
    searched.add (program.getChildFile ("Resources"));

    juce::String path;
    for (auto& folder : searched)
        path << folder.getFullPathName() << "/?.lua;";

    lua_getglobal (L, "package");
    lua_getfield (L, -1, "path");
    path << QLUTF8Text::toString (lua_tostring (L, -1));
    lua_pop (L, 1);
    lua_pushstring (L, path.toRawUTF8());
    lua_setfield (L, -2, "path");
    lua_pop (L, 1);

    registerNamingLuaModule (L);
    return L;
}
