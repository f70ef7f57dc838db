// iTunes libraries as the import reads them, above the XML reader (itunes_library fuzzes
// QLITunesLibraryReader alone): the library is read from memory into a SQLite database in memory
// (the process's one, emptied after each input, as the scratch itunes.sqlite is made anew for
// each import), and the tracks of the first playlist it lists (as the user imports one at a time)
// are read as QLITunesScannerDialog reads them: the playlist's rows back from the database, their
// Location URLs turned into local paths (file://localhost, other hosts and drive letters through
// the file linker) and the records of the files found. The first input that lists a playlist and
// every eighth after it is also imported whole by the dialog, which scans the files found into
// a SQLite library: each import starts and stops a thread pool, a producer and a database adder,
// and run for every input those took most of the time. The sounds lie at /dev/shm/ql-fuzz-itunes-sounds, which the seeds' locations name.
#include "FuzzImports.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "foundation/stores/QLITunesLibraryReader.h"
#include "scanning/itunes/QLITunesScannerDialog.h"

namespace
{
struct ITunesWorld
{
    ITunesWorld() : world ("itunes", juce::File ("/dev/shm/ql-fuzz-itunes-sounds"))
    {
        if (itunes.openInMemory().isNotEmpty())
            abort();
        QLITunesLibraryReader::createTables (itunes);
    }

    qlfuzz::ImportWorld world;
    QLSQLite itunes;
};

ITunesWorld& world()
{
    static auto* made = new ITunesWorld();   // never destroyed, like the GUI it lives in
    return *made;
}

/** Whether this input is also imported whole: the first of the process that lists a playlist
    and every eighth after it, so that an input found alone imports (a finding reproduces by
    itself) and every process imports from its start. */
bool importsWhole()
{
    static int listed = 0;
    return listed++ % 8 == 0;
}
}

// Made here, outside the per-input time limit.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    qlfuzz::silenceLogging();
    world();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    auto& fuzz = world();
    auto& itunes = fuzz.itunes;

    {
        juce::MemoryInputStream input (data, size, false);
        QLITunesLibraryReader reader (itunes);
        itunes.beginTransaction();
        reader.read (input, "Library.xml", nullptr);
        itunes.endTransaction();
    }

    const auto playlists = QLITunesLibraryReader::readPlaylists (itunes);
    if (! playlists->empty())
    {
        const auto& playlist = playlists->front();
        const juce::String id (playlist.playlistId);
        if (auto select = QLITunesScannerDialog::selectPlaylistTracks (itunes, id))
            for (auto row = select->fetchRow(); ! row.empty(); row = select->fetchRow())
                QLITunesScannerDialog::readTrack (row, playlist.name);

        if (importsWhole())
        {
            // Every 64 imports the library and the files start afresh.
            fuzz.world.beforeRun();
            QLITunesScannerDialog dialog (fuzz.world.library, &itunes, id, playlist.name, false);
            dialog.runScan();
        }
    }

    itunes.execute ("DELETE FROM `tracks`");
    itunes.execute ("DELETE FROM `playlists`");
    itunes.execute ("DELETE FROM `playlist_links`");
    qlfuzz::releasePooledStrings();
    return 0;
}
