#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <memory>

class QLSQLite;

/**
    The store of named workflows ("presets"): `workflows.sqlite` in the support folder's
    "Workflows" folder, one row per name in the table `presets` (name, the workflow document as
    JSON text, the time of the last save). Also the one reader and writer of the workflow files
    (`lastworkflow` in the support folder and ".wkfl" exchange files), so the editor's menus and
    the lane share one format and one safe way of replacing a file.

    One counted object per process (getInstance); the workflow editor keeps a reference. When the
    last reference goes the connection closes and the next getInstance opens a fresh one. Calls
    come from the message thread, except loadPreset, which the workflow runner's `runPreset` may
    call from its worker; every statement runs under the SQLite wrapper's shared lock.
*/
class QLAutomatorDB : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLAutomatorDB>;

    static Ptr getInstance();

    ~QLAutomatorDB() override;

    /** Empty on success, else "unknown error". A preset of the same name is replaced. */
    juce::String savePreset (const juce::String& name, const juce::var& workflow);
    /** The parsed workflow, or void (no such name, or text that is not JSON or is nested deeper
        than 512 levels). */
    juce::var loadPreset (const juce::String& name);
    void deletePreset (const juce::String& name);
    /** Most recently saved first; null when there is no preset (or the file cannot be read). */
    boost::shared_ptr<juce::StringArray> getPresetNames();

    //==============================================================================
    /** The workflow as the stores write it: JSON text, multi-line. */
    static juce::String workflowToText (const juce::var& workflow);
    /** The parsed text of a workflow file; void when it is missing, not JSON or nested deeper
        than 512 levels. */
    static juce::var readWorkflowFile (const juce::File& file);
    /** Writes the workflow to a temporary file beside the target, then moves it over the target:
        a failed write leaves the old file as it was. False on failure. */
    static bool writeWorkflowFile (const juce::File& file, const juce::var& workflow);
    /** `lastworkflow` in the support folder. */
    static juce::File getLastWorkflowFile();
    /** Writes `lastworkflow` as writeWorkflowFile does. A file there that cannot be read as a
        workflow is moved aside first (to "lastworkflow.damaged", or a numbered sibling) and the log
        says so; when it cannot be moved, nothing is written over it. False when nothing was written. */
    static bool writeLastWorkflow (const juce::var& workflow);
    /** The file an export writes for a chosen file: the name with ".wkfl" in place of another
        extension (or added without one); a name ending ".wkfl" in any case stays as it is. */
    static juce::File exportFileFor (const juce::File& chosen);

    /** The store file's path: the support folder's "Workflows/workflows.sqlite". */
    static juce::File getStoreFile();

private:
    QLAutomatorDB();

    std::unique_ptr<QLSQLite> database;

    JUCE_DECLARE_NON_COPYABLE (QLAutomatorDB)
};
