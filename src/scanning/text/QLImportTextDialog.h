#pragma once

#include "scanning/text/QLBaseTextImport.h"

#include <functional>

class QLArtworkScanner;
class QLPreScanner;

/** The import of sounds from a text export: each row names a file (by FilePath, by Pathname and
    Filename, or by Filename alone, found through a pre-scan of a folder the user picks) whose
    record the row's values then override. The constructor asks its questions on the message
    thread before the run; the producer walks the rows. */
class QLImportTextDialog : public QLBaseTextImport
{
public:
    /** Asks the user for a folder (title given); an invalid file when cancelled. */
    using FolderChooser = std::function<juce::File (const juce::String& title)>;

    QLImportTextDialog (QLDatabaseController* database, const juce::File& textFile, bool logScans);
    ~QLImportTextDialog() override;

    void run() override;

    /** Replaces the folder choosers of every dialog made afterwards (tools and tests); an empty
        function puts the file chooser back. */
    static void setFolderChooser (FolderChooser chooser);

    QLPreScanner* getPreScanner() const noexcept  { return preScanner.get(); }

    /** The headers that name no column of the library (nor Filename, FilePath, RecID, CoverArt). */
    static juce::StringArray unmatchedHeaders (const juce::StringArray& headers, const juce::StringArray* columns);

    /** One row of the export as the run reads it: the row's record, the file it names and, for a
        file to scan, the values that override the file's record. */
    struct Row
    {
        boost::shared_ptr<QLCFDictionary> record;
        /** Found: the existing file the row names; else the path the log names as missing. */
        bool found = false;
        juce::File file;
        juce::String missingPath;
        /** Null where the file is one the scans pass over (hidden, or not a sound). */
        boost::shared_ptr<QLCFDictionary> values;
    };
    /** Reads the row (its file through the pre-scan when there is one); writes nothing. */
    static Row readRow (const juce::StringArray& headers, const juce::StringArray& row, juce::juce_wchar divider,
                        const juce::StringArray& excluded, QLPreScanner* preScanner);

private:
    static juce::File chooseFolder (const juce::String& title);
    /** The folder index's run: behind its progress window, or where the dialog shows none, here.
        False when the user cancelled it. */
    bool runIndexer (juce::ThreadWithProgressWindow& indexer, juce::Thread::Priority priority);

    std::shared_ptr<QLPreScanner> preScanner;
    std::shared_ptr<QLArtworkScanner> artworkIndex;
};
