// iTunes libraries as the import reads them, above the XML reader (itunes_library fuzzes
// QLSaxParser alone): the library is copied into its scratch SQLite file, and the first playlist
// it lists is imported by QLITunesScannerDialog (as the user imports one at a time; each import is
// a whole modal run), which reads the playlist's tracks back, turns their
// Location URLs into local paths (file://localhost, other hosts and drive letters through the file
// linker) and scans the files found into a SQLite library. The sounds lie at
// /dev/shm/ql-fuzz-itunes-sounds, which the seeds' locations name.
#include "FuzzImports.h"

#include "foundation/stores/QLSaxParser.h"
#include "scanning/itunes/QLITunesScannerDialog.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    static auto* world = new qlfuzz::ImportWorld ("itunes", juce::File ("/dev/shm/ql-fuzz-itunes-sounds"));
    world->beforeRun();

    const auto library = qlfuzz::scratchFile ("itunes", "Library.xml", data, size);
    QLSaxParser parser (qlfuzz::scratchFolder ("itunes").getChildFile ("itunes.sqlite"));
    parser.setInputFile (library);
    parser.run();

    auto playlists = parser.getPlaylists();
    if (playlists == nullptr || parser.getDatabase() == nullptr)
        return 0;

    if (playlists->empty())
        return 0;

    const auto& playlist = playlists->front();
    QLITunesScannerDialog dialog (world->library, parser.getDatabase(), juce::String (playlist.playlistId), playlist.name, false);
    dialog.runScan();
    return 0;
}
