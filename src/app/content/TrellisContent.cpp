/*
 * Builds, serves and tears down the content below the main window's title. The constructor binds
 * the rack controller to the audition player, builds the children, then subscribes to the shared
 * preference trees and feeds their present values through the handlers that later changes also
 * use. The destructor takes this apart by who points at whom: suggestions and callbacks, tool
 * windows, rack bindings, the application controller, then the layout nodes and tab pages. In
 * between, small operations forward to children and test them for null first. Calls into
 * higher-level code go through hook functions, which may be empty and are tested before use.
 */
#include "app/content/TrellisContent.h"

#include "app/startup/HQInitializer.h"
#include "app/smallcomponents/LambdaTimer.h"
#include "app/smallcomponents/QLContentLookAndFeel.h"
#include "app/results/QLListboxModel.h"
#include "app/hooks/QLStartupHooks.h"
#include "app/window/TopToolbarComponent.h"
#include "app/hooks/TrellisContentHooks.h"
#include "app/results/QLTableListBox.h"
#include "app/preferences/QLApplication.h"
#include "foundation/util/QLHelpers.h"
#include "audition/player/QLAudioPlayer.h"
#include "foundation/values/QLCFArray.h"
#include "platform/commandkeys/QLCommandKeyListener.h"
#include "platform/flex/QLFlexNode.h"
#include "platform/launcher/QLLauncher.h"
#include "rack/controller/QLVSTHQController.h"
#include "rack/hosting/VSTPlugInSupport.h"
#include "rack/controller/QLRackWindowHost.h"
#include "sampler/pages/window/FerriteMainPageWatcher.h"
#include "sampler/pages/window/QLSamplerWindow.h"
#include "scripting/host/QLScriptMenu.h"
#include "search/filters/AmalgamFilterHolder.h"
#include "search/saved/QLSavedSearchesComponent.h"
#include "search/filters/SearchBox.h"
#include "search/facets/QLRDBFilterHolder.h"
#include "search/summary/QLSummaryView.h"
#include "waveform/animation/QLAnimatable.h"
#include "waveform/animation/QLYogaAnimator.h"
#include "search/browser/AlbumViewModel.h"
#include "search/browser/OrmondTabbedComponent.h"
#include "search/browser/QLMetadataView.h"
#include "search/browser/QLPlaylistComponent.h"
#include "widgets/posters/QLPosterViewComponent.h"
#include "scanning/scanstate/QLBackgroundScanIndicator.h"
#include "spotting/spotlists/QLSpotManager.h"
#include "spotting/views/QLSpottingContent.h"
#include "spotting/spotlists/QLTreeBase.h"
#include "app/content/VantorSuggestDelegate.h"
#include "tags/suggest/QLAutoSuggest.h"
#include "transfer/views/QLTransferViewer.h"
#include "waveform/area/QLOverviewArea.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/buttons/QLRecallButtons.h"
#include "widgets/components/editors/EditLabel.h"
#include "widgets/components/controls/FilepathComponent.h"
#include "widgets/components/browsing/LeftPanelSavedState.h"
#include "widgets/components/lyrics/LyricWindow.h"
#include "widgets/components/controls/QLColouredImageComponent.h"
#include "widgets/components/browsing/QLFilterBrowser.h"
#include "widgets/components/browsing/QLHQDatabaseSelector.h"
#include "widgets/components/popouts/QLMetadataPopoutWindow.h"
#include "widgets/components/controls/QLPitchSlider.h"
#include "widgets/components/controls/QLRecButton.h"
#include "widgets/layout/QLYogaResizableLayoutBar.h"

//==============================================================================
TrellisContent::TrellisContent (StandIn)
{
}

// The order matters: the rack bindings come before the rack window's host, the children before the
// handlers that apply preferences, and the built flag last.
TrellisContent::TrellisContent()
{
    auto app = QLApplication::getInstance();

    // The nodes are plain pointers with no owning smart pointer; the destructor frees the whole
    // tree from this root.
    nodes.root = QLFlexNode::create();
    nodes.root->setFlexDirection (QLFlexNode::Direction::Column);
    animationJuggler = QLAnimatableJuggler<QLYogaAnimator>::getInstance();

    // The value is bound before it is set, so the 0 is written through to the shared
    // "dbrecordcount" property. Set the other way round, the 0 would stay in a private value and
    // be dropped by the binding.
    recordCount.referTo (app->temp.getPropertyAsValue ("dbrecordcount", nullptr));
    recordCount = 0;

    // The rack window's slot operations reach the audition player through the rack controller.
    rackController = QLVSTHQController::getInstance();

    // The player hook may supply another kind of player; the cast then gives null and the bindings
    // are left as they were. Each lambda keeps a plain pointer to the player, which is why the
    // destructor clears them all.
    if (auto* player = dynamic_cast<QLAudioPlayer*> (getPlayer()))
    {
        rackController->setPlugIn = [player] (QLVSTEffect::Ptr effect, int slot, bool bypass) { player->setRackPlugIn (std::move (effect), slot, bypass); };
        rackController->removePlugIn = [player] (int slot) { player->removeRackPlugIn (slot); };
        rackController->setBypass = [player] (int slot, bool bypass) { player->setRackBypass (slot, bypass); };
        rackController->setChain = [player] (std::shared_ptr<VSTPlugInSupport> chain) { player->setRack (std::move (chain)); };
        // The controller passes a third argument here, which the player's move has no use for.
        rackController->movePlugIn = [player] (int from, int to, bool) { player->moveRackSlot (from, to); };
        rackController->setMidiLearn = [player] (const juce::var& assignments, int slot) { player->restoreRackMidiLearn (assignments, slot); };
        rackController->getSlotState = [player] (int slot) { return player->getRackSlotState (slot); };
    }

    rackContent = QLRackWindowHost::create (this);
    recallLastRackState();
    scriptMenu = std::make_unique<QLScriptMenu>();

    if (auto* commands = HQInitializer::getCommandManager())
    {
        commands->registerAllCommandsForTarget (this);

        if (auto* application = dynamic_cast<juce::ApplicationCommandTarget*> (juce::JUCEApplicationBase::getInstance()))
            commands->registerAllCommandsForTarget (application);

        // The listener holds a reference to the key mappings, and the component keeps only a plain
        // pointer to the listener, so the destructor unhooks it before the member is destroyed.
        // The change listener leads to changeListenerCallback(), which saves edited shortcuts.
        commandKeys = std::make_unique<QLCommandKeyListener> (*commands->getKeyMappings());
        addKeyListener (commandKeys.get());
        commands->getKeyMappings()->addChangeListener (this);
    }

    buildInterface();

    if (resultsModel != nullptr && resultsTable != nullptr)
        resultsTable->setModel (resultsModel);

    lyricWindow = std::make_unique<LyricWindow>();
    lyricWindow->setAlwaysOnTop (true);

    // Adding a listener does not report the value already there, so the handler is called once by
    // hand to apply the stored DAW.
    dawValue.referTo (app->valuePrefs.getPropertyAsValue ("daw", nullptr));
    dawValue.addListener (this);
    valueChanged (dawValue);

    // A ValueTree copy shares its data, but listeners belong to the individual ValueTree object.
    // The copies are therefore kept as members, and the listeners must be removed through these
    // same members.
    v5Prefs = app->v5Prefs;
    v5Prefs.addListener (this);
    for (auto* key : { "cantarMode", "flacInterop", "tableFont", "tableFontSize", "tableRowHeight" })
        valueTreePropertyChanged (v5Prefs, key);

    miniPrefs = v5Prefs.getOrCreateChildWithName ("mini", nullptr);
    miniPrefs.addListener (this);

    colours = app->colours;
    colours.addListener (this);
    for (auto* key : { "waveBGColor", "controlTextColor", "mdPanelBGColor", "mdPanelTextColor", "mdPanelLabelColor",
                       "mdPanelScrollbarColor", "toolbarBGColor", "toolbarIconColor", "toolbarTextColor" })
        valueTreePropertyChanged (colours, key);
    // This key lives in the "mini" child, so that tree is passed to the handler in place of the
    // colours tree used by the loops around it.
    valueTreePropertyChanged (miniPrefs, "waveformColour");
    for (auto* key : { "fbBackgroundColour", "fbTextColour", "fbSelectionColour", "fbOutlineColour", "fbHeadingColour",
                       "fbScrollbarColour", "tableScrollbarColour" })
        valueTreePropertyChanged (colours, key);

    // The property is tested first because a missing one would give an empty text, which parses as
    // transparent black and would make the waveform invisible.
    if (overviewArea != nullptr && colours.hasProperty ("waveColor"))
        overviewArea->setWaveColour (juce::Colour::fromString (colours["waveColor"].toString()));

    // The hook is looked up when the timer fires, not when it is made, so it may be installed
    // after this constructor. The timer is a member so that closing the window also drops a
    // connection still pending.
    if ((bool) v5Prefs.getProperty ("useDaemon", false))
        daemonTimer = std::make_unique<LambdaTimer> (1500, []
        {
            if (auto& connect = TrellisContentHooks::get().connectToDaemon)
                connect();
        });

    // Added without being made visible: the bubble stays hidden until a message is shown. The 150
    // is its fade-out time in milliseconds.
    bubbleMessage = std::make_unique<juce::BubbleMessageComponent> (150);
    addChildComponent (*bubbleMessage);

    built = true;
}

TrellisContent::~TrellisContent()
{
    // The StandIn constructor leaves the flag false, and such a content has no listeners, nodes or
    // callbacks to undo.
    if (! built)
        return;

    if (auto* commands = HQInitializer::getCommandManager())
    {
        commands->getKeyMappings()->removeChangeListener (this);
        removeKeyListener (commandKeys.get());
    }

    // The suggestions listen to the search box and the controller: they go first.
    connections.clear();
    autoSuggest = nullptr;
    suggestDelegate = nullptr;
    bubbleMessage = nullptr;
    daemonTimer = nullptr;
    // Running animations hold on to components and nodes that are about to go. The false leaves
    // the components where they are instead of moving them to their final positions.
    if (animationJuggler != nullptr)
        animationJuggler->removeAll();
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);

    // The overview callbacks live in the temp tree, which outlives the content: nothing may
    // reach this content through them once it is gone.
    removeOverviewCallbacks();

    // The state is stored while the children and layout nodes still exist, since the panel sizes
    // come from them.
    storeStateAtClose();
    lyricWindow = nullptr;

    // The tool windows show children the player owns (the sampler page): they go before those.
    // The rack's window and content go together; the content's signals hold the controller.
    samplerPageWatcher = nullptr;
    samplerWindow = nullptr;
    rackContent = nullptr;
    // The registration is cleared only if it is still this content's, so that another content
    // registered since then keeps its place.
    if (rackController != nullptr && rackController->getRegisteredContent() == this)
        rackController->registerContent (nullptr);

    // The rack is written while the player bindings, getSlotState among them, are still in place;
    // they are cleared just below.
    if (rackController != nullptr)
        writeLastRackState();

    // The rack controller's bindings point at the player this content chose and must not
    // outlive the content.
    if (auto rack = QLVSTHQController::getInstanceIfCreated())
    {
        // The controller is looked up again because releaseRack() may already have dropped this
        // content's reference. Asking only for an existing instance avoids creating one just to
        // clear it.
        rack->setPlugIn = nullptr;
        rack->removePlugIn = nullptr;
        rack->setBypass = nullptr;
        rack->setChain = nullptr;
        rack->movePlugIn = nullptr;
        rack->setMidiLearn = nullptr;
        rack->getSlotState = nullptr;
    }
    releaseRack();

    // The controller points at this content and its results model at the table: it goes first.
    if (auto& deleteController = QLStartupHooks::get().deleteController)
        deleteController();
    // The model is not owned here and the table keeps a plain pointer to it. The table lives on
    // until the members are destroyed, so it must be detached now.
    resultsModel = nullptr;
    if (resultsTable != nullptr)
        resultsTable->setModel (nullptr);

    metadataPopout = nullptr;
    metadataView = nullptr;

    v5Prefs.removeListener (this);
    miniPrefs.removeListener (this);
    colours.removeListener (this);
    dawValue.removeListener (this);
    overviewValue.removeListener (this);

    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
    // The loop above reaches direct children only. These controls may sit deeper or have no
    // parent, so they are named one by one; resetting one twice does no harm.
    const juce::Array<juce::Component*> themed { volumeSlider.get(), pitchSlider.get(), sumToMonoButton.get(),
                                                 loopButton.get(), filepathComponent.get(), xferPathLabel.get(),
                                                 xferLabel.get(), timeTextLabel.get(), durationTextLabel.get(),
                                                 durationLabel.get(), playPositionLabel.get(), recordLabel.get(),
                                                 screensetLabel.get(), countLabel.get() };
    for (auto* child : themed)
        if (child != nullptr)
            child->setLookAndFeel (nullptr);

    // The drag bars and the components refer to the nodes: they go before the tree.
    leftBar = nullptr;
    rightBar = nullptr;
    overviewBar = nullptr;
    // Freeing the root frees the nodes under it, so the other pointers in the struct would dangle;
    // the assignment sets them all back to null.
    QLFlexNode::freeRecursive (nodes.root);
    nodes = {};

    // Tabs own the spotting and transfer pages; the other pages are ours and leave the tabs first.
    if (browserTabs != nullptr)
        browserTabs->clearTabs();
    if (leftTabs != nullptr)
        leftTabs->clearTabs();
    // Clearing the tabs deleted these two pages, so the plain pointers are reset.
    spottingContent = nullptr;
    transferViewer = nullptr;
}

//==============================================================================
QLAudioPlayerInterface* TrellisContent::getPlayer() const
{
    // An installed hook takes precedence, even when it returns null; the shared player is used
    // only when there is no hook.
    if (auto& player = TrellisContentHooks::get().player)
        return player();

    return QLAudioPlayer::getInstance();
}

juce::TableListBox* TrellisContent::getResultsTable()  { return resultsTable.get(); }

void TrellisContent::refreshResults()
{
    jassert (resultsTable != nullptr);
    if (resultsTable == nullptr)
        return;

    // The field cells redraw their text even for rows they already show (a font, an edit).
    const bool ownModel = resultsModel != nullptr && resultsTable->getModel() == resultsModel;
    // The flag is touched only when the table shows this content's own model, as the table may
    // have been given another one. It has to be on during updateContent(), which refreshes the
    // visible cells before it returns; repaint() merely queues painting, so the flag can be
    // cleared straight after.
    if (ownModel)
        resultsModel->setForceRefresh (true);

    resultsTable->updateContent();
    resultsTable->repaint();

    if (ownModel)
        resultsModel->setForceRefresh (false);
}

bool TrellisContent::hasPlaylistFilter()
{
    return filterHolder != nullptr && filterHolder->hasLegacyListFilter();
}

bool TrellisContent::isFilterBrowserShown()  { return filterBrowserShown != 0; }

void TrellisContent::handOverFilter (const juce::var& filter, bool replace)
{
    if (filterHolder == nullptr)
        return;

    // The filter is wrapped in a one-element array because setFilters() takes the complete list,
    // whereas addFilter() takes a single filter and keeps the others.
    if (replace)
        filterHolder->setFilters (juce::Array<juce::var> { filter }, true);
    else
        filterHolder->addFilter (filter, true);
}

juce::Rectangle<int> TrellisContent::getSideTabsScreenBounds()
{
    // With the tabs missing or hidden, the bounds of the whole content are returned, so callers
    // still get a place to point at.
    return browserTabs != nullptr && browserTabs->isShowing() ? browserTabs->getScreenBounds() : getScreenBounds();
}

bool TrellisContent::isDaemonConnectionPending() const
{
    return daemonTimer != nullptr && daemonTimer->isPending();
}

bool TrellisContent::openMetadataLink (const juce::String& text)
{
    auto address = text.trim();

    // A text that already has a ":" is left alone, so an existing scheme is not prefixed twice.
    // The trimmed and prefixed form is what gets checked and opened; the log line quotes the text
    // as it came.
    if (address.containsChar ('@') && ! address.containsChar (':'))
        address = "mailto:" + address;

    // The launcher's own result is returned, so false does not always mean that the text was
    // refused here.
    if (QLLauncher::isOpenableAddress (address))
        return QLLauncher::current().openURL (address);

    if (QLLauncher::isOpenableMailAddress (address))
        return QLLauncher::current().openMailAddress (address);

    juce::Logger::writeToLog ("Not opening a metadata link that is not a web or mail address: " + text.quoted());
    return false;
}

//==============================================================================
juce::ApplicationCommandTarget* TrellisContent::getNextCommandTarget()
{
    // A null result ends the framework's walk along the chain of command targets.
    if (auto& next = TrellisContentHooks::get().nextCommandTarget)
        return next();

    return nullptr;
}


//==============================================================================
// The preference and value handlers are in TrellisContentListeners.cpp.

bool TrellisContent::keyPressed (const juce::KeyPress& key)
{
    // The comparison includes modifiers, so Shift+Escape does not match. Returning false lets the
    // key travel on to the parent.
    if (key != juce::KeyPress (juce::KeyPress::escapeKey))
        return false;
    auto& dismiss = TrellisContentHooks::get().dismissBubbleMessage;
    // Escape is consumed only when a bubble was really put away; otherwise it stays available to
    // others.
    return dismiss && dismiss();
}

void TrellisContent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* commands = HQInitializer::getCommandManager();

    if (commands == nullptr || source != commands->getKeyMappings())
        return;

    // The argument true writes only the differences from the default shortcuts, so defaults the
    // user never changed are not frozen into the saved file.
    const auto xml = commands->getKeyMappings()->createXml (true);
    jassert (xml != nullptr);
    QLApplication::getInstance()->saveKeyMappings (xml.get());
}

//==============================================================================
juce::String TrellisContent::formatTimeReadout (double seconds)
{
    // Splitting one whole count of hundredths keeps the parts consistent. For 3725.25 s the count
    // is 372525, giving 3725 whole seconds and 25 hundredths, shown as "62:05.25". Minutes do not
    // roll over into hours, and from 100 minutes on the field simply grows wider.
    const auto units = wholeTimeUnits (seconds, 100);
    const auto whole = (int) (units / 100);
    const auto hundredths = (int) (units % 100);
    return juce::String::formatted ("%.2i:%.2i.%.2i", whole / 60, whole % 60, hundredths);
}

int TrellisContent::getNumSelectedRows()
{
    // The table is fetched through the virtual getter, not the member, so a derived content that
    // supplies its own table gets the right count, and hasSelection() and hasSingleSelection()
    // follow it.
    auto* table = getResultsTable();
    return table != nullptr ? table->getNumSelectedRows() : 0;
}

void TrellisContent::selectResultRow (int row)
{
    if (auto* table = getResultsTable())
        table->selectRow (row);
}

void TrellisContent::deselectAllResults()
{
    auto* table = getResultsTable();
    jassert (table != nullptr);

    if (table != nullptr)
        table->deselectAllRows();
}

void TrellisContent::setSelectionText (const juce::String& text)
{
    // No notification is sent, so label listeners do not take a read-out set from code for an edit
    // by the user.
    if (countLabel != nullptr)
        countLabel->setText (text, juce::dontSendNotification);
}

void TrellisContent::setDurationLabel (double seconds)
{
    if (durationLabel != nullptr)
        durationLabel->setText (formatTimeReadout (seconds), juce::dontSendNotification);
}

void TrellisContent::setPlayPositionLabel (double seconds)
{
    if (playPositionLabel != nullptr)
        playPositionLabel->setText (formatTimeReadout (seconds), juce::dontSendNotification);
}

bool TrellisContent::canActOnSound()
{
    if (hasSelection())
        return true;

    auto& hooks = TrellisContentHooks::get();
    if (! hooks.currentSourceType)
        return false;

    // Without selected rows the answer rests on the source type alone: 5 gives true, 2 gives
    // false. Without the hook it is false.
    const auto type = hooks.currentSourceType();
    return type == 1 || type == 5 || type == 6 || type == 7;
}

juce::var TrellisContent::getSearchRequest()
{
    return filterHolder != nullptr ? filterHolder->getSearchRequest() : juce::var();
}

bool TrellisContent::hasSearchRequest()
{
    // A missing filter row gives a void request, which counts here as no search.
    const auto request = getSearchRequest();
    return ! request.isVoid() && request.isObject();
}

void TrellisContent::clearFilters (bool notify)
{
    if (filterHolder == nullptr)
        return;

    // The facet choices are cleared before the pills because only the second call can notify:
    // whoever is told then finds both already empty. Without a filter row neither is touched.
    if (rdbFilterHolder != nullptr)
        rdbFilterHolder->clearSelections();

    filterHolder->clearFilters (notify);
}

void TrellisContent::setSearchBoxText (const juce::String& text)
{
    // The toolbar can exist without a search box, so both are tested.
    if (topToolbar != nullptr && topToolbar->getSearchBox() != nullptr)
        topToolbar->getSearchBox()->setText (text, false);
}

juce::String TrellisContent::getSearchBoxText()
{
    if (topToolbar != nullptr && topToolbar->getSearchBox() != nullptr)
        return topToolbar->getSearchBox()->getText();

    // An empty result can mean an empty box or no box at all; callers cannot tell the two apart.
    return {};
}

void TrellisContent::setResultStatusText (const juce::String& text)
{
    if (recordLabel != nullptr)
        recordLabel->setText (text, juce::dontSendNotification);
}
