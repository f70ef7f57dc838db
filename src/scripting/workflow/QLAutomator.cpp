#include "scripting/workflow/QLAutomator.h"

#include "scripting/ui/ViewComponent.h"

QLAutomator::QLAutomator (QLAutomatorDB::Ptr automatorStore)
    : juce::ThreadWithProgressWindow (TRANS ("Process Workflow"), true, true), store (automatorStore)
{
}

QLAutomator::~QLAutomator() { stopThread (-1); }

ViewComponent* QLAutomator::loadActionView (const juce::String&)          { return nullptr; }
void QLAutomator::setStringFields (const juce::StringArray&)              {}
void QLAutomator::setPresetNames (boost::shared_ptr<juce::StringArray>)   {}
juce::String QLAutomator::prepareActions (const juce::Array<ViewComponent*>& list) { actions = list; return {}; }
void QLAutomator::prepareRun()                                            {}
void QLAutomator::finishActions()                                         {}
void QLAutomator::run()                                                   {}

void QLAutomator::setRunTargets (DatabaseProvider* p, const juce::SparseSet<int>& rows, juce::UndoManager* undo)
{
    provider = p;
    undoManager = undo;
    selectedRows.clear();
    for (int i = 0; i < rows.getNumRanges(); ++i)
        selectedRows.add (rows.getRange (i));
}
