// iTunes libraries as the import reads them, above the XML reader (itunes_library fuzzes
// QLITunesLibraryReader alone): the library is read from memory into a SQLite database in memory
// (the process's one, emptied after each input, as the scratch itunes.sqlite is made anew for
// each import), and the first playlist it lists is imported by QLITunesScannerDialog (as the user
// imports one at a time; each import is a whole modal run), which reads the playlist's tracks back,
// turns their Location URLs into local paths (file://localhost, other hosts and drive letters
// through the file linker) and scans the files found into a SQLite library. The sounds lie at
// /dev/shm/ql-fuzz-itunes-sounds, which the seeds' locations name.
#include "FuzzImports.h"

#include "database/sqlite/QLSQLite.h"
#include "foundation/stores/QLITunesLibraryReader.h"
#include "scanning/itunes/QLITunesScannerDialog.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    static auto* world = new qlfuzz::ImportWorld ("itunes", juce::File ("/dev/shm/ql-fuzz-itunes-sounds"));
    static auto* itunes = []
    {
        auto* db = new QLSQLite();   // never destroyed, like the world
        if (db->openInMemory().isNotEmpty())
            abort();
        QLITunesLibraryReader::createTables (*db);
        return db;
    }();
    world->beforeRun();

    {
        juce::MemoryInputStream input (data, size, false);
        QLITunesLibraryReader reader (*itunes);
        itunes->beginTransaction();
        reader.read (input, "Library.xml", nullptr);
        itunes->endTransaction();
    }

    const auto playlists = QLITunesLibraryReader::readPlaylists (*itunes);
    if (! playlists->empty())
    {
        const auto& playlist = playlists->front();
        QLITunesScannerDialog dialog (world->library, itunes, juce::String (playlist.playlistId), playlist.name, false);
        dialog.runScan();
    }

    itunes->execute ("DELETE FROM `tracks`");
    itunes->execute ("DELETE FROM `playlists`");
    itunes->execute ("DELETE FROM `playlist_links`");
    return 0;
}
