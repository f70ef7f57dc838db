/*
 * Builds the name tables in the singleton's constructor and answers lookups in them; the chunk
 * readers get a table from the instance and pass it to the static lookUp.
 */
#include "metadata/parser/StaticInititalizerMD.h"

JUCE_IMPLEMENT_SINGLETON (StaticInititalizerMD)

StaticInititalizerMD::StaticInititalizerMD()
{
    nmixTable = {
        { "ID3Category", "Category" }, { "ID3Title", "TrackTitle" }, { "ID3Artist", "Artist" },
        { "ID3Album", "CDTitle" },     { "ID3Track", "Track" },      { "Description", "Description" },
        { "Designer", "Designer" },    { "Showtitle", "Show" },      { "WedCatIDNum", "Source" },
        { "Year", "TrackYear" }
    };

    // The map sorts by key, so the ascending order promised to callers does not depend on the
    // order of this list.
    listInfoTable = {
        { "IARL", "URL" },        { "IART", "Artist" },     { "ICMS", "Commissioned" }, { "ICMT", "Description" },
        { "ICOP", "Library" },    { "IENG", "Engineer" },   { "IGNR", "Category" },     { "IKEY", "Keywords" },
        { "IMED", "RecMedium" },  { "INAM", "TrackTitle" }, { "IPRD", "Product" },      { "ISBJ", "Subject" },
        { "ISFT", "RecType" },    { "ISRC", "ISRC" },       { "ISRF", "Source" },       { "ITCH", "Technician" }
    };

    // Each key is derived from its field name, so a name is spelled once: "FXName" is stored under
    // "FXNAME".
    for (auto* field : { "FXName", "RecType", "ShortID", "CatID", "ShowCategory", "ShowSubCategory", "UniqueID",
                         "LongID", "RecMedium", "BPM", "CDTitle", "CDDescription", "FeaturedInstrument",
                         "AuditionLevel", "TrackYear", "ISRC", "UserComments", "GPSLat", "GPSLon", "GPSAlt",
                         "ShootDate", "ReleaseDate" })
        ixmlUserTable[juce::String (field).toUpperCase().toStdString()] = field;
}

StaticInititalizerMD::~StaticInititalizerMD()
{
    // Clears the singleton's pointer, which would otherwise still point to the deleted object.
    clearSingletonInstance();
}

juce::String StaticInititalizerMD::lookUp (const Table& table, const juce::String& name)
{
    // Uses find, which adds no entry for an unknown name. Callers take the empty result as the
    // sign to fall back to the tag.
    const auto found = table.find (name.toStdString());
    return found != table.end() ? found->second : juce::String();
}
