// Text exports as the import runs read them: QLImportTextDialog (an export naming sound files by
// FilePath, Pathname and Filename, or Filename alone through a pre-scan of a chosen folder; the
// row's values then override the file's record) and QLRemergeTextDialog (rows carrying the RecID
// of a record, written back into it, a changed Filename renaming the file) over a SQLite library
// and a folder of sounds at /dev/shm/ql-fuzz-text-sounds. Covered here: the loading of the export
// (byte-order marks, .mden, plain UTF-8), the header checks, rows to records, the length checks,
// the pre-scanner's index and path forms, RecIDs and new names; QLImportText's row splitting has
// its own target (import_text). The first byte picks: bit 0 the remerge, bits 1-2 the extension.
#include "FuzzImports.h"

#include "scanning/text/QLImportTextDialog.h"
#include "scanning/text/QLRemergeTextDialog.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    static auto* world = []
    {
        auto* w = new qlfuzz::ImportWorld ("text", juce::File ("/dev/shm/ql-fuzz-text-sounds"));
        const auto sounds = w->sounds;
        QLImportTextDialog::setFolderChooser ([sounds] (const juce::String&) { return sounds; });
        return w;
    }();
    world->beforeRun();
    const qlfuzz::Split input (data, size);

    static const char* const extensions[] = { ".txt", ".csv", ".mden", ".tab" };
    const auto file = qlfuzz::scratchFile ("text", juce::String ("export") + extensions[(input.selector >> 1) & 3],
                                           input.bytes, input.length);

    if ((input.selector & 1) == 0)
    {
        QLImportTextDialog importer (world->library, file, false);
        importer.runScan();
    }
    else
    {
        QLRemergeTextDialog remerger (world->library, file, false);
        remerger.runScan();
    }
    return 0;
}
