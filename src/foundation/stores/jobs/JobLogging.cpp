/*
 * Small helpers that log errors, read script arguments and raise Lua errors for the jobs.
 */
#include "foundation/stores/jobs/JobLogging.h"
#include "foundation/values/QLCFDictionary.h"
#include "scripting/stores/QLLuaProcessLogger.h"
#include "platform/text/QLUTF8Text.h"

namespace jobs
{
void logError (int recordId, const juce::String& path, const juce::String& message)
{
    if (auto logger = QLLuaProcessLogger::getInstance())
        logger->logError (recordId, path, message);
}

int loggedRecordId (const boost::shared_ptr<QLCFDictionary>& record)
{
    return record != nullptr ? record->getInt ("RecID", 0) : -1;
}

juce::File fileForPath (const juce::String& path)
{
    // Without this check an empty path would resolve to the working folder itself.
    if (path.isEmpty())
        return {};

    return juce::File::isAbsolutePath (path) ? juce::File (path)
                                             : juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

juce::String stringArgument (lua_State* L, int index)
{
    size_t length = 0;
    // The pointer belongs to Lua and holds only while the value is on the stack, so the text is
    // returned as a string of its own.
    const char* text = lua_tolstring (L, index, &length);
    return text != nullptr ? QLUTF8Text::toString (text, (int) length) : juce::String();
}

int raise (lua_State* L, const char* text)
{
    lua_pushstring (L, text);
    lua_error (L);
    std::abort();   // lua_error does not return
}
}
