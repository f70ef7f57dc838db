/*
 * Translates ID3 frames in two ways: a fixed array ties id3lib names to numbers by position, while
 * the shared StaticInititalizer tables lead from frame identifiers to names, record keys and
 * fields. The array's order is the numbering, so moving or dropping an entry shifts the kinds
 * after it. fillRecordFromID3Tree() uses the same tables to carry a tree's frame texts into a
 * record.
 */
#include "metadata/id3/ID3Interface.h"

#include "foundation/values/QLCFDictionary.h"
#include "metadata/id3/StaticInititalizer.h"

namespace
{
/** The frame kinds' names by number. Kind 5's entry is deliberately no name any caller asks for,
    so the commercial frame is never found by name. */
const char* const id3KindNames[] = {
    "ID3FID_NOFRAME", "ID3FID_AUDIOCRYPTO", "ID3FID_PICTURE", "ID3FID_AUDIOSEEKPOINT", "ID3FID_COMMENT", "",
    "ID3FID_CRYPTOREG", "ID3FID_EQUALIZATION2", "ID3FID_EQUALIZATION", "ID3FID_EVENTTIMING", "ID3FID_GENERALOBJECT",
    "ID3FID_GROUPINGREG", "ID3FID_INVOLVEDPEOPLE", "ID3FID_LINKEDINFO", "ID3FID_CDID", "ID3FID_MPEGLOOKUP",
    "ID3FID_OWNERSHIP", "ID3FID_PRIVATE", "ID3FID_PLAYCOUNTER", "ID3FID_POPULARIMETER", "ID3FID_POSITIONSYNC",
    "ID3FID_BUFFERSIZE", "ID3FID_VOLUMEADJ2", "ID3FID_VOLUMEADJ", "ID3FID_REVERB", "ID3FID_SEEKFRAME",
    "ID3FID_SIGNATURE", "ID3FID_SYNCEDLYRICS", "ID3FID_SYNCEDTEMPO", "ID3FID_ALBUM", "ID3FID_BPM", "ID3FID_COMPOSER",
    "ID3FID_CONTENTTYPE", "ID3FID_COPYRIGHT", "ID3FID_DATE", "ID3FID_ENCODINGTIME", "ID3FID_PLAYLISTDELAY",
    "ID3FID_ORIGRELEASETIME", "ID3FID_RECORDINGTIME", "ID3FID_RELEASETIME", "ID3FID_TAGGINGTIME",
    "ID3FID_INVOLVEDPEOPLE2", "ID3FID_ENCODEDBY", "ID3FID_LYRICIST", "ID3FID_FILETYPE", "ID3FID_TIME",
    "ID3FID_CONTENTGROUP", "ID3FID_TITLE", "ID3FID_SUBTITLE", "ID3FID_INITIALKEY", "ID3FID_LANGUAGE",
    "ID3FID_SONGLEN", "ID3FID_MUSICIANCREDITLIST", "ID3FID_MEDIATYPE", "ID3FID_MOOD", "ID3FID_ORIGALBUM",
    "ID3FID_ORIGFILENAME", "ID3FID_ORIGLYRICIST", "ID3FID_ORIGARTIST", "ID3FID_ORIGYEAR", "ID3FID_FILEOWNER",
    "ID3FID_LEADARTIST", "ID3FID_BAND", "ID3FID_CONDUCTOR", "ID3FID_MIXARTIST", "ID3FID_PARTINSET",
    "ID3FID_PRODUCEDNOTICE", "ID3FID_PUBLISHER", "ID3FID_TRACKNUM", "ID3FID_RECORDINGDATES",
    "ID3FID_NETRADIOSTATION", "ID3FID_NETRADIOOWNER", "ID3FID_SIZE", "ID3FID_ALBUMSORTORDER",
    "ID3FID_PERFORMERSORTORDER", "ID3FID_TITLESORTORDER", "ID3FID_ISRC", "ID3FID_ENCODERSETTINGS",
    "ID3FID_SETSUBTITLE", "ID3FID_USERTEXT", "ID3FID_YEAR", "ID3FID_UNIQUEFILEID", "ID3FID_TERMSOFUSE",
    "ID3FID_UNSYNCEDLYRICS", "ID3FID_WWWCOMMERCIALINFO", "ID3FID_WWWCOPYRIGHT", "ID3FID_WWWAUDIOFILE",
    "ID3FID_WWWARTIST", "ID3FID_WWWAUDIOSOURCE", "ID3FID_WWWRADIOPAGE", "ID3FID_WWWPAYMENT", "ID3FID_WWWPUBLISHER",
    "ID3FID_WWWUSER", "ID3FID_METACRYPTO", "ID3FID_METACOMPRESSION", "ID3FID_LASTFRAMEID",
};
}

// Taken from the array itself, so the range check and the name search below follow when entries
// are added.
int numID3FrameKinds()
{
    return (int) (sizeof (id3KindNames) / sizeof (id3KindNames[0]));
}

juce::String frameNameOfKind (int kind)
{
    // Kinds outside the array, such as -1 or 96, give an empty string, and so does kind 5; the
    // result alone does not tell them apart.
    return kind >= 0 && kind < numID3FrameKinds() ? juce::String (id3KindNames[kind]) : juce::String();
}

juce::String frameNameFromId (const juce::String& frameId)
{
    auto* tables = StaticInititalizer::getInstance();
    if (tables == nullptr)
        return {};
    // The tables are only read once built.
    return tables->nameForId (frameId);
}

int frameKindFromName (const juce::String& name)
{
    // An empty name would otherwise match the empty entry and come back as kind 5.
    if (name.isEmpty())
        return 0;
    static const juce::StringArray kinds (id3KindNames, numID3FrameKinds());
    const auto index = kinds.indexOf (name, false);
    // A miss is -1 and "ID3FID_NOFRAME" is 0, so both end as 0, while "ID3FID_PICTURE" gives 2.
    return index > 0 ? index : 0;
}

const juce::String& id3RecordKeyForFrame (const juce::String& frameId)
{
    // The result is a reference, so the empty string has to outlive the call.
    static const juce::String none;
    auto* tables = StaticInititalizer::getInstance();
    return tables != nullptr ? tables->recordKeyForId (frameId) : none;
}

void fillRecordFromID3Tree (const juce::ValueTree& tree, boost::shared_ptr<QLCFDictionary> record)
{
    // Logging does not end the call; the check after it does, before the record is used.
    if (! tree.isValid() || record == nullptr)
        juce::Logger::writeToLog ("JUCE Assertion failure in core/ID3Interface: fillRecordFromID3Tree needs a tree and a record");
    if (record == nullptr || ! tree.isValid())
        return;

    auto* tables = StaticInititalizer::getInstance();
    if (tables == nullptr)
        return;

    // The table drives the loop, not the tree, so frames without a field are passed over. When
    // several frames lead to one field, the first one in table order that fills it wins, because
    // hasKey() then turns the later ones away.
    for (auto& entry : tables->getFrameToField())
    {
        const auto& id = entry.first;
        if (! tree.hasProperty (id) || record->hasKey (entry.second))
            continue;

        // Lyrics may hold vertical tabs as line breaks, which become carriage returns here: "a\vb"
        // is stored as "a\rb". Other frames keep their value as it is.
        if (entry.first == juce::StringRef ("USLT"))
            record->setString (tree.getProperty (id).toString().replaceCharacter ('\v', '\r'), entry.second);
        else
            record->setVar (tree.getProperty (id), entry.second);
    }
}
