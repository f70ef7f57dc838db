/*
 * Turns a stream of property-list XML into rows for tracks, playlists and the links between them.
 * read feeds blocks to a libxml2 push parser, whose callbacks call startElement, characters and
 * endElement before xmlParseChunk returns. These drive a state machine that collects the values of
 * one dictionary and calls storeTrack or storePlaylist when it closes. The state, text, current
 * key, values and track ids live in the reader between callbacks, so a block may end anywhere,
 * even inside a tag.
 */
#include "foundation/stores/QLITunesLibraryReader.h"
#include "foundation/text/QLUTF8Text.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "platform/xml/QLOutsideXml.h"
#include "platform/xml/QLXmlSource.h"

#include <libxml/parser.h>
#include <libxml/SAX2.h>

#include <boost/make_shared.hpp>

#include <cstring>
#include <string>

namespace
{
constexpr int chunkSize = 300000;

// Position within the nested dictionaries and arrays. The class keeps it as an int that begins at
// 0, so start must stay the first value. After done, startElement and endElement ignore whatever
// follows the playlists.
enum State
{
    start = 0, topDictionary, afterTracksKey, tracksDictionary, inTrack,
    afterPlaylistsKey, playlistsArray, inPlaylist, playlistItems, inPlaylistItem, done
};

QLITunesLibraryReader* parserFrom (void* context)  { return static_cast<QLITunesLibraryReader*> (context); }
juce::String nameOf (const xmlChar* name)  { return QLUTF8Text::toString (reinterpret_cast<const char*> (name)); }

void onStartElement (void* ctx, const xmlChar* localName, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int, const xmlChar**)
{
    parserFrom (ctx)->startElement (nameOf (localName));
}

void onEndElement (void* ctx, const xmlChar* localName, const xmlChar*, const xmlChar*)
{
    parserFrom (ctx)->endElement (nameOf (localName));
}

// The bytes are not zero-terminated, so the length has to travel with them.
void onCharacters (void* ctx, const xmlChar* bytes, int length)
{
    parserFrom (ctx)->characters (reinterpret_cast<const char*> (bytes), length);
}

/** libxml2's message as text. It may quote raw bytes of a broken file, which need not be UTF-8;
    those become '?' rather than a string that readers run past the end of. */
juce::String saxErrorText (const char* message)
{
    if (message == nullptr)
        return {};
    const auto length = (int) std::strlen (message);
    if (QLUTF8Text::isValid (message, length))
        return QLUTF8Text::toString (message, length);

    std::string ascii (message, (size_t) length);
    for (auto& c : ascii)
        if ((unsigned char) c >= 0x80)
            c = '?';
    return juce::String (ascii.c_str());
}

void onError (void* ctx, xmlErrorPtr error)
{
    if (error != nullptr)
        parserFrom (ctx)->parseError (error->code, saxErrorText (error->message).trimEnd(), error->line);
}

// The order must match ?1 to ?16 in the insertTrack statement, because storeTrack binds by
// position. The names are also the keys looked up in the library's track dictionaries.
const char* trackColumns[] = { "Track ID", "Name", "Artist", "Album Artist", "Album", "Genre", "Total Time", "Year",
                               "Track Number", "Comments", "Composer", "Location", "Artwork Count", "Persistent ID",
                               "BPM", "Album Rating" };
}

QLITunesLibraryReader::QLITunesLibraryReader (QLSQLite& db)
    : database (db), buffer (chunkSize)
{
    // libxml2 copies the handler into its context, so a local is enough. The magic number makes it
    // use the namespace-aware element callbacks and the structured error callback; members left
    // null are simply not called.
    xmlSAXHandler handler {};
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = onStartElement;
    handler.endElementNs = onEndElement;
    handler.characters = onCharacters;
    handler.serror = onError;
    parserContext = xmlCreatePushParserCtxt (&handler, this, nullptr, 0, nullptr);
    if (parserContext != nullptr)
        xmlCtxtUseOptions (parserContext, XML_PARSE_NONET);

    // The tables must exist before the statements are prepared, since SQLite resolves table and
    // column names at that point.
    createTables (database);
    // Prepared once: a library holds tens of thousands of tracks, all inserted in one transaction.
    insertTrack = database.prepare ("INSERT INTO `tracks` (`Track ID`, `Name`, `Artist`,`Album Artist`,`Album`,`Genre`,`Total Time`, `Year`, `Track Number`, `Comments`,`Composer`,`Location`,`Artwork Count`,`Persistent ID`,`BPM`,`Album Rating`) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16)");
    insertPlaylist = database.prepare ("INSERT INTO `playlists` (`Playlist ID`, `Name`) VALUES (?1,?2)");
}

QLITunesLibraryReader::~QLITunesLibraryReader()
{
    if (parserContext != nullptr)
        xmlFreeParserCtxt (parserContext);
}

void QLITunesLibraryReader::createTables (QLSQLite& db)
{
    // Track values are bound as text; the integer columns turn text such as "215000" into a number
    // on insert. A second track with the same id is refused by the primary key.
    db.execute ("CREATE TABLE IF NOT EXISTS `tracks` (`Track ID` int primary key,`Name` TEXT,`Artist` TEXT, `Album Artist` TEXT, `Album` TEXT, `Genre` TEXT,`Total Time` INTEGER,`Year` INTEGER, `Track Number` INTEGER, `BPM` INTEGER, `Comments` TEXT, `Composer` TEXT, `Location` TEXT, `Artwork Count` INTEGER,`Album Rating` INTEGER,`Persistent ID` TEXT)");
    db.execute ("CREATE TABLE IF NOT EXISTS `playlists` (`Playlist ID` int primary key, `Name` TEXT)");
    // There is no unique key here: a track that occurs twice in a playlist gets two rows and
    // counts twice in readPlaylists.
    db.execute ("CREATE TABLE IF NOT EXISTS `playlist_links` (`Playlist ID` int, `Track ID` int)");
}

void QLITunesLibraryReader::read (juce::InputStream& input, const juce::String& sourceName, const std::function<bool (double)>& shouldStop)
{
    if (parserContext == nullptr)
        return;

    // At least 1, so that an empty stream or one of unknown length (-1) cannot lead to a division
    // by zero or a negative fraction.
    const auto total = juce::jmax ((juce::int64) 1, input.getTotalLength());
    juce::int64 readSoFar = 0;

    // libxml2 keeps its own nesting limit and, with no entity callbacks, expands nothing; the
    // attributes of one element it compares pairwise, so those are counted before it sees them.
    const QLXmlSource source (sourceName);
    QLOutsideXml::Scan scan;

    for (;;)
    {
        const int got = input.read (buffer.get(), chunkSize);
        // A short block is taken as the end of the stream. 750000 bytes arrive as 300000, 300000
        // and 150000, and shouldStop sees 0.4, 0.8 and 1.0.
        const bool last = got < chunkSize;
        // The scan has to see a block before libxml2 does. A refusal ends the reading, but rows
        // stored from earlier blocks remain.
        if (got > 0 && ! scan.feed (buffer.get(), (size_t) got))
        {
            QLXmlSource::logRefusal (juce::String (scan.why()));
            break;
        }
        if (got > 0)
        {
            xmlParseChunk (parserContext, buffer.get(), got, last ? 1 : 0);
            readSoFar += got;
        }
        if (shouldStop != nullptr && shouldStop ((double) readSoFar / (double) total))
            break;
        if (input.isExhausted() || last)
            break;
    }
}

boost::shared_ptr<std::vector<PlayListEntry>> QLITunesLibraryReader::readPlaylists (QLSQLite& db)
{
    auto entries = boost::make_shared<std::vector<PlayListEntry>>();
    // The query starts from the links, so a playlist without tracks is not listed. The where
    // clause also drops links whose playlist has no row, despite the left join.
    auto statement = db.prepare ("SELECT playlists.`Playlist ID`,Name,count(`Track ID`) as TrackCount from playlist_links left join `playlists` where playlist_links.`Playlist ID`=playlists.`Playlist ID` group by playlist_links.`Playlist ID`");
    if (statement == nullptr)
        return entries;

    statement->execute();
    for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
        entries->push_back ({ sqliteRowGetInt (row, 0), sqliteRowGetString (row, 1), sqliteRowGetInt (row, 2) });
    return entries;
}

void QLITunesLibraryReader::startElement (const juce::String& name)
{
    if (state == done)
        return;

    if (name == "dict")
    {
        switch (state)
        {
            case start:             state = topDictionary; break;
            case afterTracksKey:    state = tracksDictionary; break;
            case tracksDictionary:  state = inTrack; break;
            case playlistsArray:    state = inPlaylist; break;
            case playlistItems:     state = inPlaylistItem; break;
            default: break;
        }
    }
    else if (name == "array")
    {
        if (state == afterPlaylistsKey)
            state = playlistsArray;
    }
    else if ((name == "true" || name == "false") && currentKey.isNotEmpty())
    {
        // Booleans are empty elements: their name is the value.
        values.set (currentKey, name);
        // The end tag of the same element follows with empty text. With the key still set,
        // endElement would overwrite "true" with an empty value.
        currentKey.clear();
    }

    // Drops the white space between elements, which would otherwise stand in front of the next
    // value.
    text.reset();
}

void QLITunesLibraryReader::endElement (const juce::String& name)
{
    if (state == done)
        return;

    const auto value = text.toUTF8();
    text.reset();

    if (name == "key")
    {
        if (state == topDictionary)
        {
            // Clearing the values keeps the library's own top-level entries out of the first
            // track.
            if (value == "Tracks")         { state = afterTracksKey; values.clear(); }
            else if (value == "Playlists") state = afterPlaylistsKey;
            else                           currentKey = value;
        }
        else if (state == inTrack || state == inPlaylistItem)
        {
            currentKey = value;
        }
        else if (state == inPlaylist)
        {
            if (value == "Playlist Items") state = playlistItems;
            else                           currentKey = value;
        }
        // Keys in other states are ignored, such as the one that precedes each track inside the
        // tracks dictionary; the id is taken from the "Track ID" entry within the track.
        return;
    }

    if (name == "dict")
    {
        switch (state)
        {
            case tracksDictionary: state = topDictionary; break;
            // Storing comes before clearing because storeTrack reads the values; clearing then
            // keeps fields this track had from leaking into the next one that lacks them.
            case inTrack:          state = tracksDictionary; storeTrack(); values.clear(); break;
            case inPlaylist:       state = playlistsArray; storePlaylist(); trackIds.clear(); values.clear(); break;
            case inPlaylistItem:   state = playlistItems; break;
            default: break;
        }
        return;
    }

    if (name == "array")
    {
        if (state == playlistsArray)      { state = done; return; }
        // Returns early so that the closing array is not stored as a value under the key last
        // read.
        if (state == playlistItems)       { state = inPlaylist; return; }
    }

    // Ids of playlist items go to a list of their own, since values holds one entry per key and
    // would keep just the last. Text that is not a number gives 0 and is dropped.
    if (state == inPlaylistItem && currentKey == "Track ID")
    {
        if (const int id = value.getIntValue(); id != 0)
            trackIds.add (id);
    }
    else if (currentKey.isNotEmpty())
    {
        values.set (currentKey, value);
    }
}

void QLITunesLibraryReader::characters (const char* bytes, int length)
{
    // libxml2 may deliver one text in several pieces, for instance around an entity, so bytes are
    // gathered here and decoded once in endElement.
    text.write (bytes, (size_t) length);
}

void QLITunesLibraryReader::parseError (int code, const juce::String& message, int line)
{
    juce::Logger::writeToLog ("SaxParser Code:" + juce::String (code) + " MSG:" + message + " Line:" + juce::String (line));
}

void QLITunesLibraryReader::storeTrack()
{
    // The presence of the "Movie" key decides, not its value. Playlists may still link to the id
    // of a track left out here.
    if (insertTrack == nullptr || values.containsKey ("Movie"))
        return;

    int index = 1;
    for (auto* column : trackColumns)
        insertTrack->bindString (index++, values[column]);
    insertTrack->run();
}

void QLITunesLibraryReader::storePlaylist()
{
    // A missing or non-numeric id gives 0; such a playlist gets neither a row nor links, and the
    // caller clears its track ids.
    const int playlistId = values["Playlist ID"].getIntValue();
    if (playlistId == 0)
        return;

    if (insertPlaylist != nullptr)
    {
        insertPlaylist->bindInt (1, playlistId);
        insertPlaylist->bindString (2, values["Name"]);
        insertPlaylist->run();
    }

    // Both ids are integers, so the text form cannot carry anything but numbers.
    for (auto trackId : trackIds)
        database.execute ("INSERT INTO `playlist_links` (`Playlist ID`, `Track ID`) VALUES (" + juce::String (playlistId) + "," + juce::String (trackId) + ")");
}
