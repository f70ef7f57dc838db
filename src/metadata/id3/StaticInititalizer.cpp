/*
 * Builds the ID3 lookup tables on the first call of getInstance and answers lookups from them. The
 * constructor fills a list from frame to field and three maps, and nothing here changes them
 * later, so lookups take no lock. The lock and the building flag matter only while the instance is
 * being made.
 */
#include "metadata/id3/StaticInititalizer.h"

#include "metadata/id3/ID3Interface.h"

namespace
{
juce::CriticalSection& id3TablesCreationLock()
{
    // Made on first use, so a caller that runs during static initialisation finds it ready.
    static juce::CriticalSection lock;
    return lock;
}

std::atomic<StaticInititalizer*> id3TablesInstance { nullptr };
// Read and written only with the lock held, so it need not be atomic.
bool id3TablesBuilding = false;

/** Frame identifiers by kind; empty where a kind has none. */
const char* const id3KindIds[] = {
    "????", "AENC", "APIC", "ASPI", "COMM", "COMR", "ENCR", "EQU2", "EQUA", "ETCO", "GEOB", "GRID", "IPLS", "LINK",
    "MCDI", "MLLT", "OWNE", "PRIV", "PCNT", "POPM", "POSS", "RBUF", "RVA2", "RVAD", "RVRB", "SEEK", "SIGN", "SYLT",
    "SYTC", "TALB", "TBPM", "TCOM", "TCON", "TCOP", "TDAT", "TDEN", "TDLY", "TDOR", "TDRC", "TDRL", "TDTG", "TIPL",
    "TENC", "TEXT", "TFLT", "TIME", "TIT1", "TIT2", "TIT3", "TKEY", "TLAN", "TLEN", "TMCL", "TMED", "TMOO", "TOAL",
    "TOFN", "TOLY", "TOPE", "TORY", "TOWN", "TPE1", "TPE2", "TPE3", "TPE4", "TPOS", "TPRO", "TPUB", "TRCK", "TRDA",
    "TRSN", "TRSO", "TSIZ", "TSOA", "TSOP", "TSOT", "TSRC", "TSSE", "TSST", "TXXX", "TYER", "UFID", "USER", "USLT",
    "WCOM", "WCOP", "WOAF", "WOAR", "WOAS", "WORS", "WPAY", "WPUB", "WXXX", "", "", ">>>>",
};
}

StaticInititalizer* StaticInititalizer::getInstance()
{
    if (auto* existing = id3TablesInstance.load())
        return existing;

    const juce::ScopedLock sl (id3TablesCreationLock());
    // A thread that waited for the lock finds here what the holder built; without this second look
    // it would build another.
    if (auto* existing = id3TablesInstance.load())
        return existing;
    // The lock is re-entrant: a call from within the constructor on the same thread gets this far,
    // and would otherwise build instances without end. Callers then get a null pointer.
    if (id3TablesBuilding)
    {
        juce::Logger::writeToLog ("JUCE Assertion failure in juce_Singleton.h: the ID3 tables were asked for while being built");
        return nullptr;
    }

    id3TablesBuilding = true;
    auto* made = new StaticInititalizer();
    id3TablesBuilding = false;
    // Published only once the constructor has returned, so a thread that loads the pointer without
    // the lock sees full tables.
    id3TablesInstance = made;
    return made;
}

StaticInititalizer::StaticInititalizer()
{
    static const char* const map[][2] = {
        { "COM", "Description" }, { "TCOM", "Composer" }, { "COMM", "Description" }, { "TALB", "CDTitle" },
        { "TAL", "CDTitle" }, { "TCM", "Composer" }, { "TOPE", "Artist" }, { "TBPM", "BPM" }, { "TOAL", "Source" },
        { "TKEY", "Key" }, { "TBP", "BPM" }, { "TIT1", "Notes" }, { "TCON", "Category" }, { "TT1", "LongID" },
        { "TPUB", "Publisher" }, { "TOWN", "Library" }, { "TPE1", "Library" }, { "TCO", "Category" },
        { "USLT", "Lyrics" }, { "TT2", "TrackTitle" }, { "TIT3", "Notes" }, { "TP1", "Library" },
        { "TIT2", "TrackTitle" }, { "TYER", "TrackYear" }, { "TYE", "TrackYear" }, { "TRCK", "Track" },
        { "TRK", "Track" }, { "TDRC", "TrackYear" }, { "TMOO", "Mood" },
    };
    // Row order is kept, as it decides between frames for one field: for Library it is TOWN, TPE1,
    // then TP1. Were an identifier listed twice, its first row would count.
    for (auto& row : map)
    {
        bool present = false;
        for (auto& entry : frameToField)
            present = present || entry.first == juce::StringRef (row[0]);
        if (! present)
            frameToField.emplace_back (juce::Identifier (row[0]), row[1]);
    }

    // The kind is the index into id3KindIds, so the count must stay within its 96 entries.
    for (int kind = 0; kind < numID3FrameKinds(); ++kind)
    {
        // Ownership, original release time and mood have no pair; kind 94's empty identifier is
        // already taken by kind 93.
        if (kind == 16 || kind == 37 || kind == 54)
            continue;
        const juce::String id (id3KindIds[kind]);
        const auto name = kind == 5 ? juce::String ("ID3FID_COMMERCIAL") : frameNameOfKind (kind);
        // Skipping a pair when either half is known keeps the two maps exact inverses; the lowest
        // kind wins.
        if (idToName.count (id) != 0 || nameToId.count (name) != 0)
            continue;
        idToName[id] = name;
        nameToId[name] = id;
        // Kind 5 gives COMR the name ID3FID_COMMERCIAL and the key ID3_COMMERCIAL.
        idToRecordKey[id] = name.replace ("ID3FID_", "ID3_");
    }
}

StaticInititalizer::~StaticInititalizer()
{
    // Keeps getInstance from handing out the deleted object.
    id3TablesInstance = nullptr;
}

juce::String StaticInititalizer::nameForId (const juce::String& frameId) const
{
    // Uses find, since operator[] would insert unknown identifiers into a map that other threads
    // may be reading.
    const auto found = idToName.find (frameId);
    return found != idToName.end() ? found->second : juce::String();
}

const juce::String& StaticInititalizer::recordKeyForId (const juce::String& frameId) const
{
    // Static, so that the reference returned for an unknown identifier outlives the call.
    static const juce::String none;
    const auto found = idToRecordKey.find (frameId);
    return found != idToRecordKey.end() ? found->second : none;
}

juce::String StaticInititalizer::idForName (const juce::String& name) const
{
    const auto found = nameToId.find (name);
    return found != nameToId.end() ? found->second : juce::String();
}
