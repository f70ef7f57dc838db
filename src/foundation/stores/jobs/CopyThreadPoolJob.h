#pragma once

#include "QLJuce.h"
#include "scripting/binding/LuaClassBinder.h"

#include <boost/shared_ptr.hpp>
#include <lua.hpp>
#include <memory>

class QLCFDictionary;

/**
    Copies one file to a destination path on a pool thread and, with a record, embeds the record
    into the copy. It reports nothing to its caller: every failure becomes a row of the process
    logger, so a batch runs unattended and its errors are read afterwards.
*/
class CopyThreadPoolJob : public juce::ThreadPoolJob
{
public:
    CopyThreadPoolJob (const juce::File& source, const juce::File& destination,
                       boost::shared_ptr<QLCFDictionary> record);

    /** Builds a job from the Lua arguments (source path, destination path[, metadata table or
        nil]). Wrong arguments raise the Lua error "invalid parameters" and return nothing. */
    static std::unique_ptr<CopyThreadPoolJob> fromLua (lua_State* L);

    JobStatus runJob() override;

    // The script type "qlfilecopyjob": a job with no methods, which scripts make, pass on and collect.
    static const char* const luaTypeName;
    static const LuaMethodEntry<CopyThreadPoolJob> luaMethods[];
    static CopyThreadPoolJob* constructFromLua (lua_State* L, const char*& error)  { juce::ignoreUnused (error); return fromLua (L).release(); }

    juce::File source, destination;
    boost::shared_ptr<QLCFDictionary> record;
};
