#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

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

/** Streams an iTunes library file (an XML property list, often hundreds of megabytes) through
    libxml2's push-mode SAX parser and copies its tracks and playlists into a scratch SQLite file,
    itunes.sqlite in the support folder, from which the iTunes scanner dialog imports.
    Memory stays flat whatever the library size: only the dictionary being read is held. */
class QLSaxParser : public juce::ThreadWithProgressWindow
{
public:
    /** The scratch file is deleted when the parser is made and when it is destroyed. */
    explicit QLSaxParser (const juce::File& scratchDatabase = defaultScratchDatabase());
    ~QLSaxParser() override;

    static juce::File defaultScratchDatabase();

    /** Not while the thread runs or a stream is set; a missing file leaves the parser without input. */
    void setInputFile (const juce::File& file);
    void run() override;

    boost::shared_ptr<std::vector<PlayListEntry>> getPlaylists();
    /** The scratch database, for reading the tracks once the thread has finished; null when it could
        not be opened. It is opened with the bulk-load pragmas, so other connections cannot read it. */
    QLSQLite* getDatabase() const noexcept  { return database.get(); }

    // Called by the SAX callbacks.
    void startElement (const juce::String& name);
    void endElement (const juce::String& name);
    void characters (const char* bytes, int length);
    void parseError (int code, const juce::String& message, int line);

private:
    void storeTrack();
    void storePlaylist();

    juce::File databaseFile;
    std::unique_ptr<QLSQLite> database;
    boost::shared_ptr<SQLiteStatement> insertTrack, insertPlaylist;
    xmlParserCtxt* parserContext = nullptr;
    boost::shared_ptr<juce::InputStream> input;
    juce::String inputPath;
    juce::HeapBlock<char> buffer;
    int state = 0;
    juce::MemoryOutputStream text;
    juce::String currentKey;
    juce::StringPairArray values { true };
    juce::Array<int> trackIds;
};
