#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

struct lua_State;
class AudioWriter;

/**
    What the conversion engine reaches of the libraries above transfer_conversion: the AAF
    composition writer and its read-back check (the metadata library's), and the scripts'
    `userPrefs` object (the scripting host's). Those libraries install their functions at
    start-up (QLMetadataChunkReaders::install, installLuaModuleHooks); until they do, an AAF
    transfer has no writer and naming scripts run without `userPrefs`.
*/
namespace QLConversionHooks
{
    /** A writer of one AAF file with the composition's name, its metadata pairs and one track per
        channel; null when the file cannot be set up (error then says why). */
    using AAFWriterFactory = std::function<std::unique_ptr<AudioWriter> (const juce::String& path, const juce::String& name,
                                                                         const juce::StringPairArray& metadata, int channels,
                                                                         int sampleRate, int bitDepth, juce::String& error)>;
    /** True when the file reads back as AAF. */
    using AAFReadBack = std::function<bool (const juce::String& path)>;
    using UserPrefsRegistrar = std::function<int (lua_State*, const juce::ValueTree&)>;

    void setAAFWriter (AAFWriterFactory factory, AAFReadBack readBack);
    std::unique_ptr<AudioWriter> createAAFWriter (const juce::String& path, const juce::String& name,
                                                  const juce::StringPairArray& metadata, int channels, int sampleRate,
                                                  int bitDepth, juce::String& error);
    /** False without an installed check: the file cannot be proved. */
    bool readsBackAsAAF (const juce::String& path);

    void setUserPrefsRegistrar (UserPrefsRegistrar registrar);
    /** Installs `userPrefs` over the tree when a registrar is installed; 1, or 0 without one. */
    int registerUserPrefs (lua_State* L, const juce::ValueTree& tree);

    /** The init function of naming-script and transfer-embed states: qlregex, qlmemoryblock,
        qlstring, qlname, qllogger, strutil, qlstringarray, qlalertwindow and ql, in that order,
        from the common module places. Returns 1. */
    int registerNamingLuaModule (lua_State* L);

    /** A fresh Lua state with the standard libraries, the module path (each given folder, then
        the support folder, the program's Helpers and Resources folders, then Lua's own) and the
        naming module. Null when no state can be made. The caller closes it. */
    lua_State* newNamingState (const juce::Array<juce::File>& folders, const juce::File& supportFolder);
}
