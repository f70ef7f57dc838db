#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <vector>

class QLSQLite;
class SQLiteStatement;
typedef struct _xmlParserCtxt xmlParserCtxt;

struct PlayListEntry
{
    int playlistId = 0;
    juce::String name;
    int trackCount = 0;
};

/** Reads an iTunes library (an XML property list, often hundreds of megabytes) from a stream
    through libxml2's push-mode SAX parser and copies its tracks and playlists into the tables
    `tracks`, `playlists` and `playlist_links` of a SQLite database, made when missing. Memory
    stays flat whatever the library size: only the dictionary being read is held.

    No window and no file of its own: QLSaxParser puts it behind a progress window over the
    scratch itunes.sqlite, and the fuzz target reads from memory into a database in memory.
    One reader reads one library; the database outlives it. */
class QLITunesLibraryReader
{
public:
    explicit QLITunesLibraryReader (QLSQLite& database);
    ~QLITunesLibraryReader();

    /** Creates the three tables when missing. */
    static void createTables (QLSQLite& database);

    /** Reads the stream to its end, or until `shouldStop` (asked after each block, with the
        fraction read so far) answers true. `sourceName` names the library in refusals logged. */
    void read (juce::InputStream& input, const juce::String& sourceName, const std::function<bool (double)>& shouldStop);

    /** The playlists stored in the database with their track counts. */
    static boost::shared_ptr<std::vector<PlayListEntry>> readPlaylists (QLSQLite& database);

    // Called by the SAX callbacks.
    void startElement (const juce::String& name);
    void endElement (const juce::String& name);
    void characters (const char* bytes, int length);
    void parseError (int code, const juce::String& message, int line);

private:
    void storeTrack();
    void storePlaylist();

    QLSQLite& database;
    boost::shared_ptr<SQLiteStatement> insertTrack, insertPlaylist;
    xmlParserCtxt* parserContext = nullptr;
    juce::HeapBlock<char> buffer;
    int state = 0;
    juce::MemoryOutputStream text;
    juce::String currentKey;
    juce::StringPairArray values { true };
    juce::Array<int> trackIds;

    JUCE_DECLARE_NON_COPYABLE (QLITunesLibraryReader)
};
