#include "app/preferences/QLApplication.h"

#include "scripting/binding/LuaUtils.h"
#include "scripting/mainstate/QLLua.h"

#include <lua.hpp>

// The shared field-name lists. The fixed ones are built anew; the ones a site may replace through
// the Lua table `qlmodifiers` are read once and kept, as lists and cells ask for them per record.

const juce::StringArray& QLApplication::getSystemFieldNames()
{
    if (systemFieldNames.isEmpty())
        systemFieldNames = { "Filename", "Pathname", "CreationDate", "Channels", "ModificationDate", "BitDepth",
                             "SampleRate", "FilePath", "_FilePathHash", "FileType", "AudioFileType", "_Time",
                             "Duration", "TotalFrames", "TransferredFrames", "FileSize", "ScannedDate",
                             "SpottingFolderPath" };

    return systemFieldNames;
}

juce::StringArray* QLApplication::getDefaultFieldNames() const
{
    return new juce::StringArray { "Description", "Library", "Filename", "Source", "Category", "SubCategory",
                                   "Keywords", "Composer", "Artist", "TrackTitle", "CDTitle", "CDDescription",
                                   "FeaturedInstrument", "UserComments", "Description_J", "Category_J" };
}

juce::StringArray* QLApplication::getStandardFieldNames() const
{
    return new juce::StringArray { "Filename", "Description", "Source", "Duration", "Category", "SubCategory",
                                   "BPM", "Tempo", "CDTitle", "CDDescription", "Composer", "Publisher", "Artist",
                                   "FeaturedInstrument", "Manufacturer", "Notes", "Version", "Usage", "TrackTitle",
                                   "Mood", "Library", "Key", "LongID", "Keywords", "Lyrics", "Description_J",
                                   "Category_J" };
}

juce::StringArray QLApplication::getDisplayFields() const
{
    return getStringArrayPreference ("displayFields", { "Artwork", "Filename", "Description", "Duration", "Library" });
}

void QLApplication::readLuaModifierList (const char* member, juce::StringArray& into)
{
    auto* L = QLLua::getInstance()->getLuaState();
    lua_settop (L, 0);
    lua_getglobal (L, "qlmodifiers");

    if (lua_istable (L, -1))
    {
        lua_getfield (L, -1, member);

        if (lua_istable (L, -1))
        {
            lua_pushnil (L);

            while (lua_next (L, -2) != 0)
            {
                auto type = lua_type (L, -1);
                auto text = (type == LUA_TSTRING || type == LUA_TNUMBER) ? luaStringToText (L, -1) : juce::String();

                if (text.isNotEmpty())
                    into.add (text);
                else
                    jassertfalse;

                lua_pop (L, 1);
            }
        }
    }

    lua_settop (L, 0);
}

const juce::StringArray& QLApplication::getIgnoredFields()
{
    if (ignoredFields.isEmpty())
    {
        readLuaModifierList ("IgnoredFields", ignoredFields);

        if (ignoredFields.isEmpty())
            ignoredFields = { "FilePath", "InPoint", "OutPoint", "TouchedDate", "AuditionLevel", "hash", "Picture" };
    }

    return ignoredFields;
}

const juce::StringArray& QLApplication::getIgnoredFilterFields()
{
    if (ignoredFilterFields.isEmpty())
        readLuaModifierList ("IgnoredFilterFields", ignoredFilterFields);

    return ignoredFilterFields;
}

const juce::StringArray& QLApplication::getAvidFields()
{
    if (avidFields.isEmpty())
    {
        readLuaModifierList ("AvidFields", avidFields);

        if (avidFields.isEmpty())
            avidFields = getStringArrayPreference ("avidFields",
                { "FXName", "Description", "Category", "SubCategory", "Show", "Designer", "Source", "TrackTitle",
                  "CDTitle", "Mood", "Artist", "Composer", "Publisher", "Library", "Volume", "Track", "Notes", "BPM",
                  "Tempo", "Manufacturer", "Key", "Version", "FeaturedInstrument", "Keywords" });
    }

    return avidFields;
}

void QLApplication::loadDisplayMappings()
{
    auto* L = QLLua::getInstance()->getLuaState();
    lua_settop (L, 0);
    lua_getglobal (L, "qlmodifiers");

    if (lua_istable (L, -1))
    {
        lua_getfield (L, -1, "DisplayMappings");

        if (lua_istable (L, -1))
        {
            fieldToDisplay = std::make_unique<std::map<juce::String, juce::String>>();
            displayToField = std::make_unique<std::map<juce::String, juce::String>>();
            lua_pushnil (L);

            while (lua_next (L, -2) != 0)
            {
                lua_pushvalue (L, -2);
                auto field = luaStringToText (L, -1);
                lua_pop (L, 1);
                auto display = luaStringToText (L, -1);
                lua_pop (L, 1);

                // Both sides stay unique: the first pair met wins.
                if (fieldToDisplay->count (field) == 0 && displayToField->count (display) == 0)
                {
                    (*fieldToDisplay)[field] = display;
                    (*displayToField)[display] = field;
                }
            }
        }
    }

    lua_settop (L, 0);
}

juce::String QLApplication::localise (const juce::String& fieldName) const
{
    if (fieldToDisplay != nullptr)
        if (auto found = fieldToDisplay->find (fieldName); found != fieldToDisplay->end())
            return found->second;

    return fieldName;
}

juce::String QLApplication::delocalise (const juce::String& displayName) const
{
    if (displayToField != nullptr)
        if (auto found = displayToField->find (displayName); found != displayToField->end())
            return found->second;

    return displayName;
}
