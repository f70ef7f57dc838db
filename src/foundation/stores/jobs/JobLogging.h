#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>
#include <lua.hpp>

class QLCFDictionary;

/** Helpers the copy and transfer jobs share. */
namespace jobs
{
/** Writes one error row to the process logger (which must exist while jobs run). */
void logError (int recordId, const juce::String& path, const juce::String& message);

/** The id logged for a record: its "RecID" (0 when missing), -1 without a record. */
int loggedRecordId (const boost::shared_ptr<QLCFDictionary>& record);

/** A file for a path a script gave; relative paths are taken from the working folder. */
juce::File fileForPath (const juce::String& path);

/** The text of a string argument. */
juce::String stringArgument (lua_State* L, int index);

/** Raises the Lua error with the text, without a position prefix. Call it only where no C++
    object with a destructor is alive in the calling frame: the error unwinds past them. */
[[noreturn]] int raise (lua_State* L, const char* text);
}
