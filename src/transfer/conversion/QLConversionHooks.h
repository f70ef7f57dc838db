#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <memory>

struct lua_State;
class AudioWriter;
class QLCFArray;
class QLCFDictionary;
class QLVSTSource;

/**
    What the conversion engine reaches of the libraries above transfer_conversion: the AAF
    composition writer and its read-back check (the metadata library's), the written files'
    metadata writers, path fields and source pictures, the transfer log and the rack state stored
    with a written file (transfer_derived's), and the scripts' `userPrefs` object (the scripting
    host's). Those libraries install their functions at start-up (QLMetadataChunkReaders::install,
    installReadChainStages, installLuaModuleHooks); until they do, an AAF transfer has no writer,
    written files are left as the writers made them, unlogged and without a rack state, and naming
    scripts run without `userPrefs`.
*/
namespace QLConversionHooks
{
    /** A written file's metadata as the embedding reads and rewrites it. */
    class EmbeddingWriter
    {
    public:
        virtual ~EmbeddingWriter() = default;

        virtual juce::int64 getTotalFrames() const = 0;
        /** The record the file holds (null when none was read). */
        virtual boost::shared_ptr<QLCFDictionary> getMetadata() const = 0;
        /** Puts the record into the file (with write, as the gateway's writeRecord does); false
            when it could not. */
        virtual bool writeRecord (boost::shared_ptr<QLCFDictionary> record, bool write, bool keepMarkers, bool takeGPS) = 0;
        /** What a transfer-embed script's embedding functions act on while it runs (its
            `MDWriter`). */
        virtual void* scriptHandle() = 0;
    };

    /** The metadata writer of a written file, null when its format has none. */
    using EmbeddingWriterFactory = std::function<std::unique_ptr<EmbeddingWriter> (const juce::File& file)>;
    /** Sets the record's path and name fields to those of the file. */
    using PathFields = std::function<void (const juce::File& file, boost::shared_ptr<QLCFDictionary> record)>;
    /** The picture the source file holds behind the record's reduced copy of it, null when there
        is none to take. */
    using SourcePicture = std::function<std::unique_ptr<juce::MemoryBlock> (const QLCFDictionary& record, const juce::File& source)>;
    /** One written file's row in the transfer log. */
    using TransferLog = std::function<void (const juce::String& name, const juce::String& path, const juce::String& umid,
                                            bool mainStem, boost::shared_ptr<QLCFDictionary> notice)>;
    /** Stores the rack's state into the record's rack keys; the array, when given, is the state
        serialised and signed in its place. */
    using RackStateStore = std::function<void (QLVSTSource& rack, boost::shared_ptr<QLCFDictionary> record,
                                               const QLCFArray* serialisedState)>;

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

    void setEmbeddingMetadata (EmbeddingWriterFactory writers, PathFields pathFields, SourcePicture sourcePicture);
    /** Null without an installed factory. */
    std::unique_ptr<EmbeddingWriter> openEmbeddingWriter (const juce::File& file);
    /** Leaves the record as it is without an installed function. */
    void setPathFields (const juce::File& file, boost::shared_ptr<QLCFDictionary> record);
    std::unique_ptr<juce::MemoryBlock> sourcePictureBehind (const QLCFDictionary& record, const juce::File& source);

    /** Nothing is logged until a log is installed. */
    void setTransferLog (TransferLog log);
    void logFileTransfer (const juce::String& name, const juce::String& path, const juce::String& umid, bool mainStem,
                          boost::shared_ptr<QLCFDictionary> notice);

    void setRackStateStore (RackStateStore store);
    void storeRackState (QLVSTSource& rack, boost::shared_ptr<QLCFDictionary> record, const QLCFArray* serialisedState);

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

    /** A naming state with the embedding functions and the user's "transferembedscript" module
        loaded, null when there is no such module or it fails to load (failure then says why). The
        caller closes it. */
    lua_State* newEmbeddingState (const juce::File& supportFolder, juce::String& failure);
}
