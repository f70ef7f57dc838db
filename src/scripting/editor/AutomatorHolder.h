#pragma once

#include "scripting/ui/builder/ViewComponent.h"
#include "scripting/workflow/QLAutomatorDB.h"
#include "waveform/animation/QLAnimatable.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <functional>
#include <memory>

class QLAutomator;
class QLDragIndicator;

/**
    The workflow lane: the vertical stack of action panels (each the ViewComponent its action
    script built) in which the user builds a workflow. Palette items dropped on it become
    actions; actions are reordered by dragging, duplicated, soloed, bypassed and removed; the
    stack is saved to and loaded from presets of the workflow store, exported and imported as
    ".wkfl" files, kept in `lastworkflow`, and run over the selected records by the runner.

    It owns the actions, the runner and a counted reference to the store. The workflow window's
    content shows it in a viewport that owns it (so it goes with the window). Message thread
    only; during a run the message thread waits in the runner's progress loop and the actions
    must not change.
*/
class AutomatorHolder : public juce::Component,
                        public juce::DragAndDropTarget,
                        private juce::Timer
{
public:
    AutomatorHolder();
    /** Writes `lastworkflow` first, so the next start reopens this workflow. */
    ~AutomatorHolder() override;

    /** Emitted after every preset operation and on request: the stored names (null when there
        are none) and the current name. */
    boost::signals2::signal<void (boost::shared_ptr<juce::StringArray>, const juce::String)> presetsChanged;

    /** Builds the action of that script and adds it: at the end for index -1, else inserted at
        index, or in place of the action there (deleted) when insert is false. Null when the
        script gives no panel (the runner has reported why). */
    ViewComponent* addAction (const juce::String& scriptName, int index, bool insert);
    /** Builds at once the actions of a workflow still being opened (appending, running,
        bypassing every action and soloing need them all). */
    void finishLoading();
    /** Whether actions of the workflow being opened are still to be built. */
    bool isLoading() const noexcept  { return pendingNext < pendingActions.size(); }
    /** Appends the action and scrolls it into view (the palette's double-click). */
    void addActionAndReveal (const juce::String& scriptName);
    void removeAction (ViewComponent* view);
    void duplicateAction (ViewComponent* view);
    /** Every other action's bypass becomes `bypassOthers`; this one's is cleared. */
    void soloAction (ViewComponent* view, bool bypassOthers);
    void bypassAllActions();
    void enableAllActions();

    bool hasActions() const noexcept  { return ! actions.isEmpty() || isLoading(); }
    /** The actions built so far (every one once isLoading is false). */
    int getNumActions() const noexcept  { return actions.size(); }
    ViewComponent* getAction (int index) const noexcept  { return actions[index]; }

    /** The workflow document: each action's description in order (void for one whose prepare
        fails), those not built yet as the document being opened gave them, or void with no
        actions. */
    juce::var getWorkflow();
    /** Replaces the actions with those of an array document; anything else changes nothing.
        The first loadSliceActions actions are built before it returns (so a workflow no longer
        than that is whole at once), the others a slice at a time from the message loop (a
        slice ends after loadSliceActions actions or loadSliceMilliseconds), appended below, so
        a long workflow never holds the window up. Until isLoading is false, getWorkflow answers
        the rest as the document gave them, and running, appending and soloing build them first. */
    void loadWorkflow (const juce::var& workflow);
    static constexpr int loadSliceActions = 16;
    static constexpr double loadSliceMilliseconds = 20.0;
    /** Builds every action again from its script, keeping its settings. */
    void reloadActions();
    void setStringFields (const juce::StringArray& fields);
    const juce::StringArray& getStringFields() const noexcept  { return stringFields; }

    const juce::String& getCurrentPresetName() const noexcept  { return currentPresetName; }
    boost::shared_ptr<juce::StringArray> getPresetNames();
    void emitPresetsChanged();
    void loadPreset (const juce::String& name);
    void savePreset (const juce::String& name);
    void deletePreset (const juce::String& name);
    void saveLastWorkflow();
    void restoreLastWorkflow();
    /** The File menu: Save, Save As, Import, Export Current Workflow, Delete Preset. */
    void showPresetMenu();
    /** Writes the workflow as a ".wkfl" file (another extension is replaced); false when it
        could not be written, which keeps any old file. */
    bool exportWorkflow (const juce::File& chosen);
    /** Loads a ".wkfl" file that parses to a workflow; anything else loads nothing. */
    void importWorkflow (const juce::File& file);

    /** Runs the workflow over the selected records; returns when the run and its end functions
        are over. Without actions nothing happens. */
    void runWorkflow();
    void clearWorkflow();
    /** Slides the actions out (alternately right and left), then clears. */
    void clearWorkflowAnimated();
    void layoutActions (bool animate);
    void setLaneSize (int width, int height);

    /** The drop position of a pointer y in the lane: the index to insert at, -1 to append. */
    int dropIndexFor (juce::Point<int> position) const;
    QLDragIndicator* getDragIndicator() const noexcept  { return dragIndicator.get(); }
    QLAutomator* getRunner() const noexcept  { return runner.get(); }

    /** Builds action panels in place of the runner's loadActionView (tests build them in a
        Lua state of their own, which must outlive the lane). */
    using ActionLoader = std::function<ViewComponent* (const juce::String& scriptName)>;
    void setActionLoader (ActionLoader loader)  { actionLoader = std::move (loader); }

    static constexpr int spacing = 5;

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void paint (juce::Graphics& g) override;
    void resized() override {}
    void moved() override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

private:
    /** addAction's work; appendAtY >= 0 places the new action there and a description is set in
        it before it is shown. */
    ViewComponent* buildAction (const juce::String& scriptName, int index, bool insert, int appendAtY = -1,
                                const juce::var* description = nullptr);
    void buildPendingSlice (int maxActions, double maxMilliseconds);
    void timerCallback() override;
    void connectAction (ViewComponent* view);
    void placeIndicator (juce::Point<int> position);
    void reorderForDrag (const SourceDetails& details);
    void revealAction (ViewComponent* view);
    int layoutWidth() const;

    juce::OwnedArray<ViewComponent> actions;
    QLAutomatorDB::Ptr store;
    std::unique_ptr<QLAutomator> runner;
    QLAnimatableJuggler<juce::Component>::Ptr animator;
    // Removed actions still collapsing: each is deleted when its animation ends (or is cut off).
    juce::OwnedArray<ViewComponent> collapsing;
    boost::signals2::scoped_connection clearConnection;
    std::unique_ptr<QLDragIndicator> dragIndicator;
    ActionLoader actionLoader;
    // While a whole workflow is added, the lane is laid out once at the end, not after each
    // action (which made opening a long workflow quadratic).
    bool addingMany = false;
    // The descriptions of the workflow being opened; those from pendingNext on are not built yet.
    juce::Array<juce::var> pendingActions;
    int pendingNext = 0;
    double lastLaneGrowth = 0.0;
    juce::StringArray stringFields;
    juce::String currentPresetName;
    int lastDragY = 0;

    JUCE_DECLARE_NON_COPYABLE (AutomatorHolder)
};
