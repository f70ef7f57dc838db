// iTunes library files through the streaming SAX reader (QLITunesLibraryReader, which the
// import's progress window QLSaxParser runs) into the tracks, playlists and playlist links of a
// SQLite database, and the playlists read back. The input stays in memory and the database is one
// in memory for the whole process, emptied after each input: no window, no file per input.
#include "FuzzSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "foundation/stores/QLITunesLibraryReader.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    qlfuzz::silenceLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto* database = []
    {
        auto* db = new QLSQLite();   // never destroyed, like every world of these targets
        if (db->openInMemory().isNotEmpty())
            abort();
        QLITunesLibraryReader::createTables (*db);
        return db;
    }();

    {
        juce::MemoryInputStream input (data, size, false);
        QLITunesLibraryReader reader (*database);
        database->beginTransaction();
        reader.read (input, "Library.xml", nullptr);
        database->endTransaction();
    }
    QLITunesLibraryReader::readPlaylists (*database);

    database->execute ("DELETE FROM `tracks`");
    database->execute ("DELETE FROM `playlists`");
    database->execute ("DELETE FROM `playlist_links`");
    return 0;
}
