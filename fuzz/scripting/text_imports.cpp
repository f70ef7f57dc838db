// Text exports as the import runs read them (QLImportTextDialog, QLRemergeTextDialog), from memory:
// the export's loading (byte-order marks, .mden, plain UTF-8), its header checks, rows to records
// and the length checks, then for an import the file each row names (by FilePath, by Pathname and
// Filename, or by Filename alone through a pre-scan of the folder of sounds at
// /dev/shm/ql-fuzz-text-sounds) and the values that override its record; for a remerge the RecID
// and the row's values with a new name's check. The rows go into a list in memory, not through the
// scans and the database: that part reads no outside text and would start and stop a thread pool,
// a producer and a database adder for every input. QLImportText's row splitting has its own target
// (import_text). The first byte picks: bit 0 the remerge, bits 1-2 the extension.
#include "FuzzImports.h"

#include "foundation/text/QLImportText.h"
#include "foundation/values/QLCFDictionary.h"
#include "scanning/text/QLImportTextDialog.h"
#include "scanning/text/QLPreScanner.h"
#include "scanning/text/QLRemergeTextDialog.h"

#include <boost/make_shared.hpp>

#include <vector>

namespace
{
struct TextWorld
{
    TextWorld() : world ("text", juce::File ("/dev/shm/ql-fuzz-text-sounds")), preScanner (world.sounds)
    {
        // The index a pre-scan builds of the folder the user picks; the rows only read it.
        preScanner.run();
        descriptions = world.library->getFieldDescriptions();
        columns = world.library->getColumnNames();
        excluded = QLApplication::getInstance()->getSystemFieldNames();
        remergeExcluded = excluded;
        remergeExcluded.removeString ("Filename");
        const auto given = QLApplication::getInstance()->getPreference ("lyricsDivider", "|");
        if (given.isNotEmpty())
            divider = given[0];
    }

    qlfuzz::ImportWorld world;
    QLPreScanner preScanner;
    juce::ValueTree descriptions;
    QLDatabaseController::SharedStrings columns;
    juce::StringArray excluded, remergeExcluded;
    juce::juce_wchar divider = '|';
};
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    static auto* world = new TextWorld();
    const qlfuzz::Split input (data, size);

    static const char* const extensions[] = { ".txt", ".csv", ".mden", ".tab" };
    const juce::String extension (extensions[(input.selector >> 1) & 3]);
    const juce::MemoryBlock bytes (input.bytes, input.length);
    auto loaded = QLBaseTextImport::loadExport (bytes, extension, "export" + extension);
    if (loaded.rows == nullptr || loaded.headers.isEmpty())
        return 0;
    const auto& headers = loaded.headers;
    const auto divider = world->divider;

    // What the runs would hand the scans or the database: kept in memory and dropped.
    std::vector<boost::shared_ptr<QLCFDictionary>> written;
    if ((input.selector & 1) == 0)
    {
        // An export without FilePath and Filename still runs, every row a file not found.
        auto* preScanner = ! headers.contains ("FilePath") && headers.contains ("Filename") && ! headers.contains ("Pathname")
                               ? &world->preScanner : nullptr;
        QLImportTextDialog::unmatchedHeaders (headers, world->columns.get());
        for (auto row = loaded.rows->getNextRow(); row != nullptr; row = loaded.rows->getNextRow())
        {
            const auto read = QLImportTextDialog::readRow (headers, *row, divider, world->excluded, preScanner);
            QLBaseTextImport::overlongValues (*read.record, world->descriptions);
            if (read.values != nullptr)
                written.push_back (read.values);
        }
    }
    else
    {
        const int recIDColumn = headers.indexOf ("RecID");
        if (recIDColumn < 0)
            return 0;
        for (auto row = loaded.rows->getNextRow(); row != nullptr; row = loaded.rows->getNextRow())
        {
            if (QLRemergeTextDialog::recIDOfRow (*row, recIDColumn) <= 0)
                continue;
            auto values = boost::make_shared<QLCFDictionary>();
            QLBaseTextImport::buildRecordFrom (headers, *row, world->remergeExcluded, divider, *values);
            QLBaseTextImport::overlongValues (*values, world->descriptions);
            if (values->hasKey ("Filename") && ! QLRemergeTextDialog::isAcceptableNewName (values->getString ("Filename")))
                values->removeValue ("Filename");
            written.push_back (values);
        }
    }
    qlfuzz::releasePooledStrings();
    return 0;
}
