#pragma once

#include "QLJuce.h"

/** Helpers over the Lua database options, run on the message thread in the main Lua state. */
namespace QLDatabaseHelpers
{
/** The chunk that makes the next require of "fields" load the module's file again. */
extern const char* const fieldsReloadChunk;

/** The names of the library templates (the string keys of databaseOptions.templates), sorted
    case-sensitively; empty when the options are not loaded. */
juce::StringArray getTemplateNames();

void reloadFieldsModule();
}
