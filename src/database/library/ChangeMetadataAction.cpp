/*
 * Applies one set of field values to a database record, renaming the sound file first when the set
 * carries a Filename. perform and undo differ only in the set they pass down to apply, so both
 * directions share the rename and the write. apply edits the set it is given, so a later redo or
 * undo starts from the edited set. makeUndoValues builds the reverse set and needs the record's
 * values from before the edit.
 */
#include "database/library/ChangeMetadataAction.h"

#include "database/controller/DatabaseProvider.h"
#include "database/sqlite/QLChannelOrder.h"
#include "foundation/files/QLRenamer.h"
#include "foundation/values/QLCFDictionary.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "tags/filelookup/QLAutoLookup.h"
#include "transfer/relink/QLFileLinker.h"

#include <boost/make_shared.hpp>

ChangeMetadataAction::ChangeMetadataAction (int recordId_, boost::shared_ptr<QLCFDictionary> undo_,
                                            boost::shared_ptr<QLCFDictionary> redo_, DatabaseProvider* database_)
    : database (database_), recordId (recordId_), undoValues (std::move (undo_)), redoValues (std::move (redo_))
{
}

ChangeMetadataAction::~ChangeMetadataAction() = default;

bool ChangeMetadataAction::perform()  { return applied (redoValues); }
bool ChangeMetadataAction::undo()     { return applied (undoValues); }

bool ChangeMetadataAction::applied (boost::shared_ptr<QLCFDictionary> values)
{
    // The null test is needed because apply answers 0 for a missing set, which would pass as
    // success here.
    return values != nullptr && apply (values) >= 0;
}

int ChangeMetadataAction::apply (boost::shared_ptr<QLCFDictionary> values)
{
    jassert (values != nullptr && database != nullptr);
    if (values == nullptr || database == nullptr)
        return 0;

    if (values->hasKey ("Filename"))
    {
        // Not const: a successful rename points file at the renamed file, and setPathFields then
        // reads the new location from it.
        auto file = QLAutoLookup::locateFile (database->filePathForRecID (recordId));
        const auto error = renameRecordFile (file, values->getString ("Filename"));

        if (error.isNotEmpty())
        {
            // Left in the set, these fields would make the record name a file that is not on disk.
            values->removeValue ("Filename");
            values->removeValue ("FilePath");
            juce::Logger::writeToLog (error);
        }
        else
        {
            // The new path fields move the record with its file.
            QLAudioScanner::setPathFields (file, values);
        }
    }

    return database->updateRecord (recordId, values);
}

juce::String renameRecordFile (juce::File& file, const juce::String& newName)
{
    // Tested before the existence check, so an unchanged name succeeds even when the file is
    // missing.
    if (file.getFileName() == newName)
        return {};

    if (newName.isEmpty())
        return "new name is invalid";

    if (! file.existsAsFile())
        return "file not found error";

    QLAudioScanner scanner (file);
    std::unique_ptr<MetadataIO> reader (scanner.openMetadataIODefault (1));

    if (reader == nullptr)
        return "invalid soundfile";

    auto metadata = reader->getMetadata();

    if (metadata == nullptr)
    {
        juce::Logger::writeToLog ("Unable to read metadata");
        jassertfalse;
        return "invalid metadata";
    }

    // The sibling paths must be fetched before the reset, which destroys the reader ahead of the
    // rename.
    const auto files = reader->getSiblingPaths();
    reader.reset();

    const auto result = QLRenamer::rename (files, newName, metadata);

    if (result.failed())
        return result.getErrorMessage();

    // metadata was passed to the rename, and its FilePath is read afterwards to find where the
    // file now is.
    file = fileLinkOptionsInstance().lookupLinkedPath (metadata->getString ("FilePath"));
    jassert (file.existsAsFile());
    return {};
}

boost::shared_ptr<QLCFDictionary> makeUndoValues (boost::shared_ptr<QLCFDictionary> current,
                                                  boost::shared_ptr<QLCFDictionary> changes)
{
    if (current == nullptr || changes == nullptr)
        return {};

    auto undo = boost::make_shared<QLCFDictionary>();

    for (auto& key : changes->getAllKeys())
    {
        // A field the record lacks gets an explicit null, so the undo set still names it. With
        // changes {A, B} over a record holding only A, undo is {A: old value, B: null}.
        if (current->hasKey (key))
            undo->setValue (current->getValue (key), key);
        else
            undo->setNull (key);
    }

    return undo;
}

juce::StringArray filterChannelLabels (const juce::StringArray& names)
{
    return orderChannelNames (names);
}
