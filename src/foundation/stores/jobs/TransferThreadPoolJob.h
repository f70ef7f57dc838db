#pragma once

#include "QLJuce.h"
#include "scripting/binding/LuaClassBinder.h"

#include <boost/shared_ptr.hpp>
#include <lua.hpp>
#include <memory>

class QLCFDictionary;
class QLFileConversion;

/**
    Transfers one file through the conversion engine into a destination folder on a pool thread,
    with transfer options ("valuePrefs": "xferOption", "copyDSP") and a record. The record is
    completed from the source file's own metadata when the job is made. Failures become rows of
    the process logger.
*/
class TransferThreadPoolJob : public juce::ThreadPoolJob
{
public:
    TransferThreadPoolJob (const juce::String& sourcePath, const juce::String& destinationFolder,
                           const juce::ValueTree& transferOptions, boost::shared_ptr<QLCFDictionary> record);
    ~TransferThreadPoolJob() override;

    /** Builds a job from the Lua arguments (source path, destination folder, options table,
        metadata table or nil); the destination folder is created at once. Wrong arguments raise
        "invalid parameters", a folder that cannot be made raises its failure message. */
    static std::unique_ptr<TransferThreadPoolJob> fromLua (lua_State* L);

    JobStatus runJob() override;

    // The script type "qltransferjob": a job with no methods, which scripts make, pass on and collect.
    static const char* const luaTypeName;
    static const LuaMethodEntry<TransferThreadPoolJob> luaMethods[];
    static TransferThreadPoolJob* constructFromLua (lua_State* L, const char*& error)  { juce::ignoreUnused (error); return fromLua (L).release(); }

    /** The keys a transfer carries over from the source file's own metadata, in order. */
    static const juce::StringArray& carriedKeys();

    boost::shared_ptr<QLCFDictionary> record;
    boost::shared_ptr<QLFileConversion> conversion;
    juce::String sourcePath, destinationFolder;
    juce::ValueTree options;

private:
    void completeRecordFromSource();
};
