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

private:
    static juce::File chooseFolder (const juce::String& title);
    /** The folder index's run: behind its progress window, or where the dialog shows none, here.
        False when the user cancelled it. */
    bool runIndexer (juce::ThreadWithProgressWindow& indexer, juce::Thread::Priority priority);

    std::shared_ptr<QLPreScanner> preScanner;
    std::shared_ptr<QLArtworkScanner> artworkIndex;
};
