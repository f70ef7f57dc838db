#pragma once

#include "QLJuce.h"

namespace apptest
{
/** A library template for the program's window tests: one template of this name whose libraries
    have the two columns Description and Category, no index and no facets, and an empty field
    module. Run it in the main Lua state, or write it as a site's prefs.lua. */
inline juce::String twoFieldTemplate (const juce::String& templateName)
{
    return "databaseOptions = { templates = { [\"" + templateName + "\"] = {} } }\n"
           "function databaseOptions:buildTable (name)\n"
           "    createField (\"Description\")\n"
           "    createField (\"Category\")\n"
           "end\n"
           "function databaseOptions:getIndexes (name) return {} end\n"
           "function databaseOptions:buildNormaledTables (name) end\n"
           "function databaseOptions:buildIXMLFields () end\n"
           "package.preload.fields = function () return {} end\n";
}
}
