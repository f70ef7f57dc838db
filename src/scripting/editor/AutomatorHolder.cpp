/*
 * Keeps a vertical lane of action views in step with a workflow, a var array holding one
 * description per action. Loading clears the lane, queues the descriptions and builds them in
 * slices on a timer, so code that needs the whole lane calls finishLoading first. The order of the
 * actions list is at once the order on screen, in saved files and in a run. Animations hold raw
 * pointers to the views, so the animator is emptied before views are deleted in bulk. Preset, menu
 * and drag handlers all end in these same load, build and layout steps.
 */
#include "scripting/editor/AutomatorHolder.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "scripting/editor/AutomatorTraverser.h"
#include "scripting/ui/ScriptMenuRunner.h"
#include "scripting/workflow/QLAutomator.h"
#include "widgets/components/indicators/QLDragIndicator.h"
#include "widgets/freetype/QLProgramFonts.h"

#include <limits>

namespace
{
// JUCE menus report 0 for a dismissed menu, so the ids start at 1.
enum PresetMenuItem { presetSave = 1, presetSaveAs = 2, presetDelete = 3, presetExport = 4, presetImport = 5 };

const char* const laneHelpText = "Drag and drop actions from the left to build up a workflow.\r\r"
                                 "A workflow is a series of actions that are executed one after another across metadata.";

// An older action was renamed; workflows saved before still name it the old way.
juce::String laneScriptName (const juce::String& name)
{
    return name == "Append:Prepend Field" ? juce::String ("Append Prepend Field") : name;
}

// The "Delete Preset" icon: an outlined bin.
std::unique_ptr<juce::Drawable> laneDeleteIcon()
{
    juce::Path bin;
    bin.startNewSubPath (2.0f, 4.0f);
    bin.lineTo (14.0f, 4.0f);
    bin.startNewSubPath (6.0f, 4.0f);
    bin.lineTo (6.0f, 2.0f);
    bin.lineTo (10.0f, 2.0f);
    bin.lineTo (10.0f, 4.0f);
    bin.startNewSubPath (3.5f, 4.0f);
    bin.lineTo (4.5f, 15.0f);
    bin.lineTo (11.5f, 15.0f);
    bin.lineTo (12.5f, 4.0f);
    bin.startNewSubPath (6.5f, 6.5f);
    bin.lineTo (6.5f, 12.5f);
    bin.startNewSubPath (9.5f, 6.5f);
    bin.lineTo (9.5f, 12.5f);

    auto icon = std::make_unique<juce::DrawablePath>();
    icon->setPath (bin);
    icon->setFill (juce::FillType (juce::Colours::transparentBlack));
    icon->setStrokeFill (juce::FillType (juce::Colours::black));
    icon->setStrokeThickness (1.0f);
    return icon;
}
}

AutomatorHolder::AutomatorHolder()
    : store (QLAutomatorDB::getInstance()),
      runner (std::make_unique<QLAutomator> (store)),
      animator (QLAnimatableJuggler<juce::Component>::getInstance())
{
}

AutomatorHolder::~AutomatorHolder()
{
    stopTimer();
    // Saving must come before clearWorkflow, which empties both the views and the queue that
    // getWorkflow reads. Clearing in turn still uses the store, through emitPresetsChanged, and
    // the animator, so those are let go last.
    saveLastWorkflow();
    clearWorkflow();
    dragIndicator = nullptr;
    // The views hold references into the runner's state, so they go before it.
    collapsing.clear();
    runner = nullptr;
    store = nullptr;
    animator = nullptr;
}

//==============================================================================
ViewComponent* AutomatorHolder::addAction (const juce::String& scriptName, int index, bool insert)
{
    // An action appended goes after the whole workflow being opened.
    if (index < 0 || index >= actions.size())
        finishLoading();
    // An index within the built actions needs no such wait: queued ones are appended at the end
    // later, so they cannot shift the place asked for.
    return buildAction (scriptName, index, insert);
}

// Loads one view, gives it to the actions list, which owns it, and wires its callbacks. An index
// outside the list appends, an appendAtY below 0 leaves placing to layoutActions, and a null
// description keeps the script's defaults. When the script does not load, null comes back and the
// list is unchanged.
ViewComponent* AutomatorHolder::buildAction (const juce::String& scriptName, int index, bool insert, int appendAtY,
                                             const juce::var* description)
{
    jassert (runner != nullptr);
    const auto name = laneScriptName (scriptName);
    ViewComponent* view = nullptr;
    if (actionLoader)
        view = actionLoader (name);
    else if (runner != nullptr)
        view = runner->loadActionView (name);
    if (view == nullptr)
    {
        jassertfalse;   // the runner has reported why
        return nullptr;
    }

    // Set and placed before it is shown: each change of a component on the screen asks the window
    // system whether the window is minimised.
    if (description != nullptr)
        view->setDescription (*description);
    if (appendAtY >= 0)
    {
        // The width goes first because a view may answer it with another height, and the caller
        // reads that height to place the next action.
        view->setSize (layoutWidth(), view->getHeight());
        view->getProperties().set ("ypos", appendAtY);
        view->setTopLeftPosition (0, appendAtY);
    }

    // With three actions, index 1 and insert give four, the new one second; index 1 without insert
    // replaces the second and deletes the old view; index 3 or -1 appends in both cases.
    if (index < 0 || index >= actions.size())
        actions.add (view);
    else if (insert)
        actions.insert (index, view);
    else
        actions.set (index, view, true);

    addAndMakeVisible (view);
    view->setPositioner (nullptr);
    connectAction (view);
    // Under addingMany the caller lays the lane out itself, once, after its loop.
    if (! addingMany)
        layoutActions (false);
    return view;
}

void AutomatorHolder::connectAction (ViewComponent* view)
{
    // The callbacks keep raw pointers to the lane and the view. That holds because the lane owns
    // the view, in actions or in collapsing, and so outlives it.
    view->onClose = [this] (ViewComponent* v) { removeAction (v); };
    view->onDuplicate = [this] (ViewComponent* v) { duplicateAction (v); };
    view->onSolo = [this, view] { soloAction (view, true); };
    view->onUnbypassAll = [this, view] { soloAction (view, false); };
}

void AutomatorHolder::addActionAndReveal (const juce::String& scriptName)
{
    revealAction (addAction (scriptName, -1, false));
}

void AutomatorHolder::revealAction (ViewComponent* view)
{
    if (view == nullptr)
        return;
    // Scrolls by the least that shows the action, and not at all if it is already in view. With
    // the view at 200 and 300 high, an action from 450 to 550 ends below 500, so the position
    // becomes 550 - 300 = 250; one starting at 150 moves it to 150.
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
    {
        const auto area = view->getBounds();
        const int top = viewport->getViewPositionY();
        const int height = viewport->getViewHeight();
        if (area.getY() < top)
            viewport->setViewPosition (0, area.getY());
        else if (area.getBottom() > top + height)
            viewport->setViewPosition (0, area.getBottom() - height);
    }
}

void AutomatorHolder::removeAction (ViewComponent* view)
{
    // A view that is already collapsing has left actions, so closing it a second time does
    // nothing.
    if (view == nullptr || ! actions.contains (view))
        return;

    if (actions.size() == 1)
    {
        // With no neighbour to close the gap there is nothing to animate. The view leaves the list
        // undeleted, the empty lane is laid out, and then the view goes.
        actions.removeObject (view, false);
        layoutActions (false);
        delete view;
        return;
    }

    // The removed action shrinks to nothing behind the others while they close the gap.
    view->toBack();
    auto* collapse = new QLAnimatable<juce::Component> (view, 0.3, [] (double t) { return (double) easeInCubic ((float) t); });
    juce::Component::SafePointer<AutomatorHolder> lane (this);
    collapse->addProperty ([view, lane] (float h)
                           {
                               if (lane != nullptr)
                                   view->setSize (lane->getWidth(), juce::jmax (0, juce::roundToInt (h)));
                           },
                           [view] { return (float) view->getHeight(); }, 0.0f);
    // The end of the animation is what deletes the view. The lane pointer is tested first, since
    // the collapsing list belongs to the lane and goes with it.
    collapse->finished.connect ([this, lane, view]
    {
        if (lane != nullptr)
            collapsing.removeObject (view, true);
    });

    animator->removeAll();
    // Ownership passes from actions to collapsing. From here on getWorkflow, runWorkflow and the
    // layout no longer count the view, though it is still on screen.
    actions.removeObject (view, false);
    collapsing.add (view);
    // The animated layout empties the animator, so the collapse is added only after it; added
    // earlier it would be thrown away and the view would never shrink.
    layoutActions (true);
    animator->add (collapse);
    animator->restart();
}

void AutomatorHolder::duplicateAction (ViewComponent* view)
{
    // Works during loading too. Duplicating the last of three built actions with five queued
    // passes index 3: addAction builds the five first, then buildAction finds 3 inside the list of
    // eight and inserts there, right after the original.
    const int index = actions.indexOf (view);
    if (index < 0)
        return;

    const auto description = view->getDescription();
    const auto name = description["script_name"].toString();
    if (name.isNotEmpty())
        if (auto* copy = addAction (name, index + 1, true))
            copy->setDescription (description);

    layoutActions (true);
}

// Serves both callbacks: with bypassOthers true the view alone stays active, with false every
// action becomes active. The view itself is enabled either way.
void AutomatorHolder::soloAction (ViewComponent* view, bool bypassOthers)
{
    // A queued action has no view to switch yet, so the rest of the workflow is built first.
    finishLoading();
    for (auto* action : actions)
        action->setBypassed (action == view ? false : bypassOthers);
}

void AutomatorHolder::bypassAllActions()
{
    finishLoading();
    for (auto* action : actions)
        action->setBypassed (true);
}

void AutomatorHolder::enableAllActions()
{
    finishLoading();
    for (auto* action : actions)
        action->setBypassed (false);
}

//==============================================================================
juce::var AutomatorHolder::getWorkflow()
{
    // Stays void when there is nothing to append, and callers test isVoid for an empty workflow.
    // The first append turns it into an array.
    juce::var workflow;
    for (auto* action : actions)
        workflow.append (action->getDescription());
    // Descriptions not built yet follow the built ones in their order, so saving halfway through
    // loading still writes the whole workflow.
    for (int i = pendingNext; i < pendingActions.size(); ++i)
        workflow.append (pendingActions.getReference (i));
    return workflow;
}

void AutomatorHolder::loadWorkflow (const juce::var& workflow)
{
    // Anything but an array leaves the present workflow alone. An array without a single named
    // script, by contrast, still clears the lane, because clearing comes before the filter.
    if (! workflow.isArray())
        return;

    clearWorkflow();
    for (const auto& element : *workflow.getArray())
        if (element["script_name"].toString().isNotEmpty())
            pendingActions.add (element);
    if (pendingActions.isEmpty())
        return;

    // The first slice is built whole whatever the clock says, so a workflow of up to
    // loadSliceActions actions is all there when this returns (a caller reads the panels at once);
    // the timer's slices also end by the clock, so a long workflow never holds the window up.
    buildPendingSlice (loadSliceActions, std::numeric_limits<double>::max());
    // Whatever the first slice left over is built by timerCallback until the queue is empty, when
    // buildPendingSlice stops the timer.
    if (isLoading())
        startTimer (1);
}

void AutomatorHolder::finishLoading()
{
    // With neither a count nor a time limit the loop runs until the queue is empty. The largest
    // int also tells buildPendingSlice that this is no timer slice, which selects the full
    // collection at its end.
    if (isLoading())
        buildPendingSlice (std::numeric_limits<int>::max(), std::numeric_limits<double>::max());
}

void AutomatorHolder::timerCallback()
{
    buildPendingSlice (loadSliceActions, loadSliceMilliseconds);
}

// Builds queued actions until the count, the time or the queue runs out, stacking them under the
// last built one. Limits of 10 actions and 20 ms, for example, stop after the fourth action if
// that one passes the 20 ms mark.
void AutomatorHolder::buildPendingSlice (int maxActions, double maxMilliseconds)
{
    const bool slice = maxActions != std::numeric_limits<int>::max();
    const ViewComponent::DeferredCollections oneCollection (slice ? ViewComponent::DeferredCollections::AtEnd::collectionStep
                                                                  : ViewComponent::DeferredCollections::AtEnd::fullCollection);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const int width = layoutWidth();
    int y = actions.isEmpty() ? 0 : actions.getLast()->getBottom() + spacing;
    {
        const juce::ScopedValueSetter<bool> many (addingMany, true);
        for (int built = 0; built < maxActions && isLoading(); ++built)
        {
            // The clock is not asked before the first action, so each slice builds at least one
            // entry of the queue and a slow script cannot stall loading for good.
            if (built > 0 && juce::Time::getMillisecondCounterHiRes() - started >= maxMilliseconds)
                break;
            // Appended below the others: laying the whole lane out for each slice would make
            // opening quadratic again.
            const auto element = pendingActions.getReference (pendingNext++);
            // A script that fails to load takes no room in the lane. pendingNext has already moved
            // past it, so it is not tried again.
            if (auto* view = buildAction (element["script_name"].toString(), -1, false, y, &element))
                y += view->getHeight() + spacing;
        }
    }

    const bool finished = ! isLoading();
    if (finished)
    {
        stopTimer();
        pendingActions.clearQuick();
        pendingNext = 0;
    }

    // The lane grows a few times a second: each change of its size repaints what the window
    // shows of it, which walks every action.
    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (auto* parent = getParentComponent())
    {
        const int height = juce::jmax (parent->getHeight(), y);
        // Between slices the lane may lag behind its content by up to a quarter of a second; the
        // last slice sets the final height whatever the time.
        if (height != getHeight() && (finished || now - lastLaneGrowth >= 250.0))
        {
            lastLaneGrowth = now;
            setSize (width, height);
        }
    }
    // A scroll bar that came with the height changes every action's width, once.
    if (layoutWidth() != width || actions.isEmpty())
        layoutActions (false);
}

void AutomatorHolder::reloadActions()
{
    const ViewComponent::DeferredCollections oneCollection;
    {
        const juce::ScopedValueSetter<bool> many (addingMany, true);
        for (int i = 0; i < actions.size(); ++i)
        {
            auto* old = actions.getUnchecked (i);
            // Read before buildAction, which deletes the old view when it puts the new one into
            // slot i. Slots are replaced and never added, so the loop's index stays valid.
            const auto description = old->getDescription();
            removeChildComponent (old);
            // A script that no longer loads leaves the old view in the list (saved and run as
            // before) but off the lane.
            buildAction (old->getProperties()["script_name"].toString(), i, false, -1, &description);
        }
    }
    layoutActions (false);
}

void AutomatorHolder::setStringFields (const juce::StringArray& fields)
{
    stringFields = fields;
    // The runner gets the fields before the reload, so they are in place when the views are loaded
    // again.
    if (runner != nullptr)
        runner->setStringFields (fields);
    reloadActions();
}

//==============================================================================
boost::shared_ptr<juce::StringArray> AutomatorHolder::getPresetNames()
{
    auto names = store->getPresetNames();
    if (runner != nullptr)
        runner->setPresetNames (names);
    return names;
}

void AutomatorHolder::emitPresetsChanged()
{
    presetsChanged (getPresetNames(), currentPresetName);
}

void AutomatorHolder::loadPreset (const juce::String& name)
{
    const auto workflow = store->loadPreset (name);
    // A void result keeps the lane and the current preset name as they were.
    if (workflow.isVoid())
        return;

    loadWorkflow (workflow);   // clears, which emits with no name
    currentPresetName = name;
    emitPresetsChanged();
}

void AutomatorHolder::savePreset (const juce::String& name)
{
    store->savePreset (name, getWorkflow());   // a failed save leaves the list as it was
    emitPresetsChanged();
}

void AutomatorHolder::deletePreset (const juce::String& name)
{
    store->deletePreset (name);
    // Only the name is dropped: the actions stay on the lane as an unnamed workflow.
    currentPresetName.clear();
    emitPresetsChanged();
}

void AutomatorHolder::saveLastWorkflow()
{
    QLAutomatorDB::writeLastWorkflow (getWorkflow());
}

void AutomatorHolder::restoreLastWorkflow()
{
    const auto workflow = QLAutomatorDB::readWorkflowFile (QLAutomatorDB::getLastWorkflowFile());
    if (! workflow.isVoid())
        loadWorkflow (workflow);
}

bool AutomatorHolder::exportWorkflow (const juce::File& chosen)
{
    // An empty lane returns false before any file is touched.
    const auto workflow = getWorkflow();
    if (workflow.isVoid())
        return false;
    return QLAutomatorDB::writeWorkflowFile (QLAutomatorDB::exportFileFor (chosen), workflow);
}

void AutomatorHolder::importWorkflow (const juce::File& file)
{
    const auto workflow = QLAutomatorDB::readWorkflowFile (file);
    // Loading clears the preset name, so an imported workflow is unnamed and the menu's Save stays
    // disabled until Save As names it. A void result changes nothing.
    if (! workflow.isVoid())
        loadWorkflow (workflow);
}

void AutomatorHolder::showPresetMenu()
{
    const bool named = currentPresetName.isNotEmpty();
    const bool exportable = ! getWorkflow().isVoid();

    juce::PopupMenu menu;
    menu.addItem (presetSave, TRANS ("Save") + (named ? ": " + currentPresetName : juce::String()), named);
    menu.addItem (presetSaveAs, TRANS ("Save As"));
    menu.addItem (presetImport, TRANS ("Import"));
    menu.addItem (presetExport, TRANS ("Export Current Workflow"), exportable);
    menu.addSeparator();
    menu.addItem (presetDelete, TRANS ("Delete Preset") + ":" + currentPresetName, named, false, laneDeleteIcon());

    switch (ScriptMenuRunner::show (menu))
    {
        case presetSave:
            savePreset (currentPresetName);
            break;

        case presetSaveAs:
        {
            QLAlert alert;
            alert.title = TRANS ("Save Preset");
            alert.icon = QLAlert::Icon::question;
            alert.buttons = { TRANS ("Save"), TRANS ("Cancel") };   // Return saves, Escape cancels
            alert.fields.push_back (QLAlertField::textField ("presetname", TRANS ("Preset Name")));
            // The answer is the index of the button, so 0 is Save.
            if (QLAlertPresenter::current().askForm (alert) != 0)
                break;
            const auto name = alert.field ("presetname")->text.trim();
            if (name.isNotEmpty())
            {
                // Set before saving because savePreset emits currentPresetName along with the list
                // of names.
                currentPresetName = name;
                savePreset (name);
            }
            break;
        }

        case presetDelete:
        {
            jassert (named);
            // A copy, since deletePreset takes a reference and clears currentPresetName while it
            // runs.
            const auto name = currentPresetName;
            if (QLAlertPresenter::askOkCancel (TRANS ("Delete Preset"),
                                               TRANS ("Are you sure you want to delete the preset:") + name + "?"))
                deletePreset (name);
            break;
        }

        case presetExport:
        {
            QLChooserRequest request;
            request.title = TRANS ("Workflow Export");
            request.patterns = "*.wkfl";
            request.mode = QLChooserRequest::Mode::save;
            request.warnAboutOverwriting = true;
            const auto chosen = QLChooserPresenter::chooseOne (request);
            if (chosen != juce::File())
                exportWorkflow (chosen);
            break;
        }

        case presetImport:
        {
            QLChooserRequest request;
            request.title = TRANS ("Workflow Import");
            request.patterns = "*.wkfl";
            request.mode = QLChooserRequest::Mode::openFiles;
            const auto chosen = QLChooserPresenter::chooseOne (request);
            if (chosen != juce::File())
                importWorkflow (chosen);
            break;
        }

        default:
            break;
    }
}

//==============================================================================
void AutomatorHolder::runWorkflow()
{
    // Without this the run, and its list of views, would stop at the last action built so far.
    finishLoading();
    jassert (runner != nullptr);
    if (runner == nullptr || actions.isEmpty())
        return;

    // Written before the run starts, so the workflow is on disk even if the run never returns.
    saveLastWorkflow();

    juce::Array<ViewComponent*> list;
    for (auto* action : actions)
        list.add (action);

    runner->runActions (list);
}

void AutomatorHolder::clearWorkflow()
{
    // The timer and the queue go first, so no further slice can add an action to the lane being
    // emptied.
    stopTimer();
    pendingActions.clearQuick();
    pendingNext = 0;
    currentPresetName.clear();
    // Drops the link made by clearWorkflowAnimated. If it stayed, the next allFinished, from a
    // mere reordering for instance, would clear the new workflow.
    clearConnection.disconnect();
    if (animator != nullptr)
        animator->removeAll();
    {
        // Each child taken off a lane on the screen asks the window system whether the window
        // is minimised: a long workflow took seconds to clear (and to quit).
        const bool wasVisible = isVisible();
        setVisible (false);
        removeAllChildren();
        setVisible (wasVisible);
    }
    {
        // The scope covers both lists, so the deferred collection comes once, after the last view
        // is gone.
        const ViewComponent::DeferredCollections oneCollection;
        actions.clear();
        collapsing.clear();
    }
    dragIndicator = nullptr;
    // Brings a lane that had grown with its actions back to the height of its parent.
    if (auto* parent = getParentComponent())
        setSize (getWidth(), parent->getHeight());
    repaint();
    emitPresetsChanged();
}

// Slides the actions out, even ones to the right and odd ones to the left: on a lane 800 wide
// action 0 heads for x 800 and action 1 for x -800. The lists are untouched until the animator
// reports that all is finished, and then clearWorkflow does the real work.
void AutomatorHolder::clearWorkflowAnimated()
{
    const int width = getWidth();
    for (int i = 0; i < actions.size(); ++i)
    {
        auto* view = actions.getUnchecked (i);
        auto* slide = new QLAnimatable<juce::Component> (view, 0.2, [] (double t) { return (double) easeInCubic ((float) t); });
        const int y = view->getY();
        slide->addProperty ([view, y] (float x) { view->setTopLeftPosition (juce::roundToInt (x), y); },
                            [view] { return (float) view->getX(); }, (float) (i % 2 == 0 ? width : -width));
        animator->add (slide);
    }
    clearConnection = animator->allFinished.connect ([this] { clearWorkflow(); });
    animator->restart();
}

// The width actions should have. Inside a viewport that is the visible width, which shrinks when a
// vertical scroll bar appears; the lane's own width would not show that until it is resized.
int AutomatorHolder::layoutWidth() const
{
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
        if (viewport->getViewedComponent() == this)
            return viewport->getMaximumVisibleWidth();
    return getWidth();
}

// Stacks the actions from the top with spacing after each one. Heights of 100 and 60 with a
// spacing of 5, say, give tops of 0 and 105 and a total of 170. When animating, only actions away
// from their target slide; the others are set at once.
void AutomatorHolder::layoutActions (bool animate)
{
    // Earlier moves aim at places that may no longer hold, so they are dropped and new ones start
    // from where the actions are now.
    if (animate)
        animator->removeAll();

    const int width = layoutWidth();
    int y = 0;
    bool animating = false;
    for (auto* action : actions)
    {
        jassert (action->getParentComponent() == this);
        if (animate && action->getY() != y)
        {
            auto* move = new QLAnimatable<juce::Component> (action, 0.3, [] (double t) { return (double) easeOutCubic ((float) t); });
            move->addProperty ([action] (float v) { action->setTopLeftPosition (0, juce::roundToInt (v)); },
                               [action] { return (float) action->getY(); }, (float) y);
            animator->add (move);
            animating = true;
        }
        else
        {
            jassert (action->getHeight() > 10);
            action->setSize (width, action->getHeight());
            action->getProperties().set ("ypos", y);
            action->setTopLeftPosition (0, y);
        }
        y += action->getHeight() + spacing;
    }

    if (animating)
        animator->restart();

    if (auto* parent = getParentComponent())
    {
        // Never lower than the parent, so a short or empty workflow still fills the visible area
        // for painting and for drops.
        const int height = juce::jmax (parent->getHeight(), y);
        if (height != getHeight())
        {
            setSize (width, height);
            // A scroll bar that came or went changes the width once; the second pass settles.
            if (layoutWidth() != width)
                layoutActions (false);
        }
    }
    repaint();
}

void AutomatorHolder::setLaneSize (int width, int height)
{
    // The height given is only a start: the layout that follows raises it if the actions need
    // more, or the parent is taller.
    setSize (width, height);
    layoutActions (false);
}

void AutomatorHolder::moved()
{
    // Puts the actions back at their stacked places by position alone; widths, ypos and the lane's
    // height are not touched.
    int y = 0;
    for (auto* action : actions)
    {
        action->setTopLeftPosition (0, y);
        y += action->getHeight() + spacing;
    }
}

//==============================================================================
std::unique_ptr<juce::ComponentTraverser> AutomatorHolder::createKeyboardFocusTraverser()
{
    // The list is a snapshot in lane order, so a traverser made before a reordering keeps the
    // earlier order.
    juce::Array<juce::Component*> list;
    for (auto* action : actions)
        list.add (action);
    return std::make_unique<AutomatorTraverser> (list);
}

void AutomatorHolder::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff454545));
    if (! actions.isEmpty())
        return;

    g.setColour (juce::Colour (0xffd4d4d4));
    g.setFont (QLProgramFonts::headingFont (26.0f));
    g.drawFittedText (TRANS (laneHelpText), getLocalBounds(), juce::Justification::centred, 4, 1.0f);
}

//==============================================================================
bool AutomatorHolder::isInterestedInDragSource (const SourceDetails& details)
{
    // A "plugin" is a script to be added, named by its source component; an "action" is a view
    // already on the lane that is being moved.
    return details.description == "action" || details.description == "plugin";
}

void AutomatorHolder::itemDragEnter (const SourceDetails& details)
{
    if (details.description == "plugin")
        placeIndicator (details.localPosition);
    // Each entry starts from 0, so the first move afterwards with a positive y counts as downward
    // in reorderForDrag.
    lastDragY = 0;
}

void AutomatorHolder::itemDragMove (const SourceDetails& details)
{
    if (details.description == "plugin")
        placeIndicator (details.localPosition);
    else if (details.description == "action")
        reorderForDrag (details);
}

void AutomatorHolder::itemDragExit (const SourceDetails& details)
{
    if (details.description == "plugin")
        dragIndicator = nullptr;
}

void AutomatorHolder::itemDropped (const SourceDetails& details)
{
    dragIndicator = nullptr;
    // A dragged action needs nothing here, as reorderForDrag has already moved it along the way.
    if (details.description != "plugin" || details.sourceComponent == nullptr)
        return;

    const auto name = details.sourceComponent->getName();
    revealAction (addAction (name, dropIndexFor (details.localPosition), true));
}

// Gives the index at which a drop would insert. For action 2 at y 100 and 40 high, a drop at 115
// is 15 down, less than 20, and gives 2; one at 125, or in the spacing below, gives 3. Outside
// every slot the -1 makes addAction append.
int AutomatorHolder::dropIndexFor (juce::Point<int> position) const
{
    for (int i = actions.size(); --i >= 0;)
    {
        const auto* action = actions.getUnchecked (i);
        const juce::Rectangle<int> slot (action->getX(), action->getY(), action->getWidth(), action->getHeight() + spacing);
        if (slot.contains (position))
            return position.y - action->getY() < action->getHeight() / 2 ? i : i + 1;
    }
    return -1;
}

void AutomatorHolder::placeIndicator (juce::Point<int> position)
{
    if (dragIndicator == nullptr)
    {
        dragIndicator = std::make_unique<QLDragIndicator>();
        addAndMakeVisible (*dragIndicator);
    }

    // The same slots as dropIndexFor: the bar sits in the gap the new action would open.
    int y = 0;
    bool found = false;
    for (int i = actions.size(); --i >= 0 && ! found;)
    {
        const auto* action = actions.getUnchecked (i);
        const juce::Rectangle<int> slot (action->getX(), action->getY(), action->getWidth(), action->getHeight() + spacing);
        if (! slot.contains (position))
            continue;
        found = true;
        // Half the spacing above the first action would be negative, hence the floor of 0.
        if (position.y - action->getY() < action->getHeight() / 2)
            y = (int) juce::jmax (0.0, action->getY() - spacing * 0.5);
        else
            y = (int) (action->getY() + action->getHeight() + spacing * 0.5);
    }
    // Outside every slot a drop appends, so the bar goes below the last action; on an empty lane
    // it stays at 0.
    if (! found && ! actions.isEmpty())
        y = (int) (actions.getLast()->getBottom() + spacing * 0.5);

    dragIndicator->setBounds (0, y, getWidth(), 3);
    dragIndicator->toFront (false);
}

void AutomatorHolder::reorderForDrag (const SourceDetails& details)
{
    const int y = details.localPosition.y;
    auto* dragged = dynamic_cast<ViewComponent*> (details.sourceComponent.get());
    auto* target = dynamic_cast<ViewComponent*> (getComponentAt (details.localPosition));
    // Over a gap, or over a component that is not itself an action of this lane, an index is -1
    // and nothing moves.
    const int from = actions.indexOf (dragged);
    const int to = actions.indexOf (target);

    if (from >= 0 && to >= 0 && target != dragged)
    {
        // The swap waits until the pointer passes the target's middle in the direction of travel.
        // With a middle of 280, going from 270 to 300 counts as down; going from 300 to 290 counts
        // as neither.
        const int mid = target->getY() + target->getHeight() / 2;
        const bool down = y > lastDragY && y > mid;
        const bool up = y < lastDragY && y < mid;
        // After a swap with a taller neighbour the pointer can still be over it. Dragging on
        // downwards, the neighbour now sits just above, at from - 1, and without this test the
        // next move would swap the two back.
        const bool overNeighbour = (down && to == from - 1) || (up && to == from + 1);
        const bool locked = target->getProperties()["locked"].toString().isNotEmpty();
        if ((down || up) && ! overNeighbour && ! locked)
        {
            // The other actions shift by one: moving 1 to 3 in A B C D gives A C D B.
            actions.move (from, to);
            layoutActions (true);
        }
    }
    // Updated on every move, swapped or not, so the direction is measured from the previous event.
    lastDragY = y;
}
