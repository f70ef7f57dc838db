#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

class DatabaseProvider;
class QLCFDictionary;

/** One undoable edit of a record's metadata: the values to apply and the values that undo them,
    each written through DatabaseProvider::updateRecord. A value set changing "Filename" renames
    the sound file (with its split-channel siblings) before it is written; when the rename fails
    the name fields are dropped, the reason logged and the other fields still written.

    Made by the application controller and handed to a juce::UndoManager, which performs it at
    once and owns it afterwards. The provider must outlive the action. */
class ChangeMetadataAction : public juce::UndoableAction
{
public:
    ChangeMetadataAction (int recordId, boost::shared_ptr<QLCFDictionary> undoValues,
                          boost::shared_ptr<QLCFDictionary> redoValues, DatabaseProvider* database);
    ~ChangeMetadataAction() override;

    /** False when the write failed, so the undo manager does not keep an edit that never happened. */
    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override  { return 1; }

    /** Writes one value set; the result of updateRecord (-1 when it failed), 0 for no set. */
    int apply (boost::shared_ptr<QLCFDictionary> values);

private:
    bool applied (boost::shared_ptr<QLCFDictionary> values);

    DatabaseProvider* database;
    int recordId;
    boost::shared_ptr<QLCFDictionary> undoValues, redoValues;

    JUCE_DECLARE_NON_COPYABLE (ChangeMetadataAction)
};

/** Renames the file and its split-channel siblings; empty on success (file then names the
    renamed file), else the reason: "new name is invalid", "file not found error", "invalid
    soundfile", "invalid metadata" or the renamer's message. */
juce::String renameRecordFile (juce::File& file, const juce::String& newName);

/** For every key of changes, the value current holds (null where it has none); an empty pointer
    when either is missing. */
boost::shared_ptr<QLCFDictionary> makeUndoValues (boost::shared_ptr<QLCFDictionary> current,
                                                  boost::shared_ptr<QLCFDictionary> changes);

/** The channel labels (L, R, C, LFE, ...) that names holds, compared ignoring case, in the
    labels' own order and spelling. */
juce::StringArray filterChannelLabels (const juce::StringArray& names);
