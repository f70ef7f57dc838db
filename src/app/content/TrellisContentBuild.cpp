/*
 * Creates the child components of the main content panel and wires them to each other, to stored
 * preferences and to the hook tables that lead to the controller. buildInterface runs the stages
 * in a fixed order: look and feel and toolbar, then panels, audition strip and transfer row, then
 * the remaining views. A playlist, artwork or summary value picked by the user becomes a filter
 * object in the filter holder, whose change callback starts the search. The open database arrives
 * through one signal and is kept in currentDatabase for later callbacks. Each hook is tested
 * before it is called, so an absent one leaves its feature idle.
 */
#include "app/content/TrellisContent.h"

#include "app/startup/HQInitializer.h"
#include "app/smallcomponents/QLContentLookAndFeel.h"
#include "app/window/TopToolbarComponent.h"
#include "app/hooks/TrellisContentHooks.h"
#include "app/hooks/TrellisContentServiceHooks.h"
#include "app/results/QLListboxModel.h"
#include "controller/delegates/AppDelegate.h"
#include "app/results/QLTableListBox.h"
#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "audition/player/QLAudioPlayerInterface.h"
#include "database/controller/QLDatabaseController.h"
#include "platform/flex/QLFlexNode.h"
#include "platform/text/QLJSONReader.h"
#include "rack/controller/QLVSTHQController.h"
#include "scanning/scanstate/QLBackgroundScanIndicator.h"
#include "search/filters/AmalgamFilterHolder.h"
#include "search/saved/QLSavedSearchesComponent.h"
#include "search/filters/SearchBox.h"
#include "search/facets/QLRDBFilterHolder.h"
#include "search/summary/QLSummaryView.h"
#include "search/browser/AlbumViewModel.h"
#include "search/browser/OrmondTabbedComponent.h"
#include "search/browser/QLMetadataView.h"
#include "search/browser/QLPlaylistComponent.h"
#include "widgets/posters/QLPosterViewComponent.h"
#include "spotting/spotlists/QLSpotManager.h"
#include "spotting/spotlists/QLTreeBase.h"
#include "app/content/VantorSuggestDelegate.h"
#include "tags/suggest/QLAutoSuggest.h"
#include "spotting/views/QLSpottingContent.h"
#include "transfer/views/QLTransferViewer.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "app/results/QLResultsColumns.h"
#include "widgets/buttons/QLRecallButtons.h"
#include "widgets/components/editors/EditLabel.h"
#include "widgets/components/controls/FilepathComponent.h"
#include "widgets/components/controls/QLColouredImageComponent.h"
#include "widgets/components/browsing/QLFilterBrowser.h"
#include "widgets/components/browsing/QLHQDatabaseSelector.h"
#include "widgets/components/controls/QLPitchSlider.h"
#include "widgets/components/controls/QLRecButton.h"

#include <boost/make_shared.hpp>

namespace
{
    // The fallback for "InterfaceTextColour". buildInterface puts the resulting colour into the
    // look and feel, and the later stages read it back from there instead of asking the
    // customisation again.
    const juce::Colour defaultInterfaceTextColour (177, 193, 200);

    /** A colour overlaid with black at 0.2 when it is bright, with white at 0.2 when it is dark. */
    juce::Colour contentContrasting (juce::Colour colour)
    {
        // A brightness of exactly 0.5 counts as bright and gets the black overlay. Opaque black
        // has brightness 0, so it gets white at 0.2 and comes out as a dark grey of about (51, 51,
        // 51).
        return colour.overlaidWith ((colour.getPerceivedBrightness() >= 0.5f ? juce::Colours::black : juce::Colours::white)
                                        .withAlpha (0.2f));
    }

    // Describes a square button whose picture sits centred inside its insets. The four insets run
    // top, left, bottom, right, so size 28 with 6, 4, 6, 4 leaves an area 20 wide and 16 high. The
    // first colour is used for the toggled state, the second for the normal fill.
    QLInterfaceButtonStyle contentButtonStyle (const juce::Path& off, const juce::Path& on, juce::Colour first,
                                               juce::Colour second, int size, int top, int left, int bottom, int right)
    {
        QLInterfaceButtonStyle style;
        style.normalPath = off;
        style.toggledPath = on;
        style.toggledOnColour = first.getARGB();
        style.fillColour = second.getARGB();
        // An ARGB value of zero has no alpha, so the outline is fully transparent.
        style.outlineColour = 0;
        style.width = size;
        style.height = size;
        style.insetTop = top;
        style.insetLeft = left;
        style.insetBottom = bottom;
        style.insetRight = right;
        style.placement = juce::Justification::centred;
        return style;
    }

    // Makes a label at height 13, bold unless told otherwise. It neither adds the label to a
    // parent nor gives it a look and feel, so the callers do both, and a caller that wants another
    // font sets it afterwards, as the two time read-outs do.
    std::unique_ptr<juce::Label> makeContentLabel (const juce::String& name, const juce::String& text,
                                                   juce::Justification justification, bool bold = true)
    {
        auto label = std::make_unique<juce::Label> (name, text);
        label->setFont (juce::Font (13.0f, bold ? juce::Font::bold : juce::Font::plain));
        label->setJustificationType (justification);
        return label;
    }

    /** An image with a black overlay of the given alpha over its shape. */
    juce::Image contentDarkened (const juce::Image& image, float alpha)
    {
        // A null image has no pixels to copy or draw into, so a picture that could not be supplied
        // passes through unchanged.
        if (! image.isValid())
            return image;

        // A juce::Image is a handle to shared pixels. Drawing into the argument would darken the
        // caller's picture too, and the callers still need that one for the hover state.
        auto darker = image.createCopy();
        juce::Graphics g (darker);
        g.setColour (juce::Colours::black.withAlpha (alpha));
        // The last argument makes the image's alpha channel a stencil for the current colour, so
        // transparent pixels stay transparent instead of turning into a dark rectangle. At alpha
        // 0.5 an opaque white pixel becomes a mid grey.
        g.drawImageAt (image, 0, 0, true);
        return darker;
    }

    std::unique_ptr<juce::Drawable> contentDrawable (const juce::Image& image)
    {
        auto drawable = std::make_unique<juce::DrawableImage>();
        drawable->setImage (image);
        return drawable;
    }

    /** A toggle button that invokes a command instead of toggling by itself. */
    void bindContentButtonToCommand (juce::Button& button, int commandId)
    {
        // Without a command manager the button stays unbound and a click runs no command. The last
        // argument lets the command supply the button's tooltip.
        if (auto* commands = HQInitializer::getCommandManager())
            button.setCommandToTrigger (commands, commandId, true);
    }
}

//==============================================================================
void TrellisContent::buildInterface()
{
    auto customization = QLCustomization::getInstance();
    const auto interfaceText = customization->getCustomColour ("InterfaceTextColour", defaultInterfaceTextColour);
    // Must exist before the three build stages below, which read the text colour from it and hand
    // its raw pointer to labels and sliders. A component does not own its look and feel, so this
    // object has to outlive their use of it.
    contentLookAndFeel = std::make_unique<QLContentLookAndFeel> (interfaceText);

    // Comes before buildPanels, which uses the toolbar without a null test when it looks for the
    // search box and sets the folder callback.
    topToolbar = std::make_unique<TopToolbarComponent> (true);
    addAndMakeVisible (*topToolbar);

    editTextLabel = std::make_unique<EditLabel> ("EditText", juce::String());
    // Added without being made visible, so it stays hidden until some code shows it.
    addChildComponent (*editTextLabel);
    editTextLabel->setColour (juce::Label::backgroundColourId, juce::Colours::white);
    // Neither a single nor a double click opens the editor, so editing has to be started from
    // code. The third argument throws the typed text away when the focus is lost, so only an
    // explicit commit changes the label.
    editTextLabel->setEditable (false, false, true);
    editTextLabel->addListener (this);

    // buildPanels runs the prepareController and attachContent hooks, so the two stages after it
    // ask for the player, the recorder's tree and the path listener only when those hooks have
    // already run.
    buildPanels();
    buildAuditionStrip();
    buildTransferRow();

    filterBrowser = std::make_unique<QLFilterBrowser>();
    addAndMakeVisible (*filterBrowser);
    // JUCE colour ids are plain integers that any component can store. That lets the browser carry
    // its heading, outline, selection and scrollbar colours under ids borrowed from other widget
    // classes.
    filterBrowser->setColour (juce::ListBox::textColourId, customization->getCustomColour ("FilterBrowserTextColour", juce::Colour (184, 193, 200)));
    filterBrowser->setColour (juce::ListBox::backgroundColourId, customization->getCustomColour ("FilterBrowserBackgroundColour", juce::Colour (51, 53, 68)));
    filterBrowser->setColour (juce::GroupComponent::textColourId, customization->getCustomColour ("FilterBrowserHeadingColour", juce::Colour (184, 193, 200)));
    filterBrowser->setColour (juce::GroupComponent::outlineColourId, customization->getCustomColour ("FilterBrowserOutlineColour", juce::Colour (184, 193, 200)));
    filterBrowser->setColour (juce::TextEditor::highlightColourId, customization->getCustomColour ("FilterBrowserSelectionColour", juce::Colours::crimson));
    filterBrowser->setColour (juce::ScrollBar::thumbColourId, customization->getCustomColour ("FilterBrowserScrollbarColour", juce::Colours::black));

    buildOverview();

    // The ReWire button exists always; it is shown only with the customisation's picture.
    rewireButton = std::make_unique<juce::DrawableButton> ("rewire", juce::DrawableButton::ImageRaw);
    rewireButton->setComponentID ("rewireButton");
    rewireButton->setClickingTogglesState (true);
    rewireButton->setWantsKeyboardFocus (false);
    rewireButton->addListener (this);
    // The same colour serves both toggle states, so nothing but the exchanged picture shows
    // whether the button is on.
    const auto background = customization->getCustomColour ("MainWindowBGColour", juce::Colour (0xff008000));
    rewireButton->setColour (juce::DrawableButton::backgroundColourId, background);
    rewireButton->setColour (juce::DrawableButton::backgroundOnColourId, background);

    const auto rewirePath = customization->getPath ("rewire");

    if (! rewirePath.isEmpty())
    {
        // The last argument clears the image, so everything outside the lamp and the lettering
        // stays transparent.
        juce::Image face (juce::Image::ARGB, 75, 18, true);
        {
            // The extra scope destroys the graphics context before the image is copied, as a
            // native context may not have finished its drawing until then.
            juce::Graphics g (face);
            g.setColour (juce::Colour (0xfff6bc25));
            g.fillRoundedRectangle (2.0f, 3.0f, 12.0f, 12.0f, 2.0f);
            g.setColour (juce::Colours::red);
            // The path is scaled in proportion into 75 by 18, pushed to the right edge and then
            // moved 3 pixels further right. A path three times as wide as high becomes 54 by 18,
            // starts at x = 21 and after the shift at x = 24, clear of the lamp, which ends at x =
            // 14.
            auto fitted = rewirePath;
            fitted.applyTransform (rewirePath.getTransformToScaleToFit (0.0f, 0.0f, 75.0f, 18.0f, true,
                                                                         juce::Justification::centredRight)
                                       .translated (3.0f, 0.0f));
            g.fillPath (fitted);
        }
        // The off picture is the lit face under a dark grey veil. It needs pixels of its own,
        // since the untouched face becomes the on picture below.
        auto off = face.createCopy();
        {
            juce::Graphics g (off);
            g.setColour (juce::Colours::darkgrey.withAlpha (0.6f));
            g.drawImageAt (face, 0, 0, true);
        }
        auto normal = contentDrawable (off);
        auto on = contentDrawable (face);
        // setImages takes copies, so both drawables may be freed at the end of this block. The
        // states passed as null fall back on the pictures that are given.
        rewireButton->setImages (normal.get(), nullptr, nullptr, nullptr, on.get());
        addAndMakeVisible (*rewireButton);
    }

    // Suggestions only where the toolbar has a search box to suggest for.
    if (auto* box = topToolbar->getSearchBox())
    {
        // The delegate is made first because the suggester is constructed with a reference to it.
        // Both exist only when there is a search box, so other code has to expect them to be null.
        suggestDelegate = std::make_unique<VantorSuggestDelegate> (box);
        autoSuggest = std::make_unique<QLAutoSuggest> (*suggestDelegate);
        connections.emplace_back (box->autosuggestText.connect ([this] (const juce::String&) { autoSuggest->requestSuggestions(); }));
        connections.emplace_back (box->fieldDone.connect ([this] { autoSuggest->dismiss(); }));

        // The dismissal waits for a running query, so the old controller is not handed over (and
        // then freed by the application controller) while a query still uses it.
        if (auto& connect = TrellisContentHooks::get().connectDatabaseChanged)
            autoSuggest->ownerConnection = connect ([this] (QLDatabaseController* database, int)
            {
                autoSuggest->dismiss();
                // Switching after the dismissal means that no running query sees its database
                // change under it. A null database means that none is open.
                suggestDelegate->setDatabaseController (database);
            });
    }

    // These two follow the creation of all the components above, so they can refer to any of them.
    // The exceptions that may still be null are the suggestion pair and the saved searches.
    buildLayoutTree();
    connectDropsAndMenus();

    // The side panels settle one message-loop turn later, once the window has its size.
    juce::Component::SafePointer<TrellisContent> safeThis (this);
    // The content may be deleted before the message loop gets to this call. The safe pointer turns
    // null in that case, where a captured this would dangle.
    juce::MessageManager::callAsync ([safeThis]
    {
        if (safeThis != nullptr)
            safeThis->restorePanelState();
    });
}

//==============================================================================
void TrellisContent::buildPanels()
{
    // The order in this method follows the pointers. The filter holder exists before the views
    // that feed it, the results table before the controller is attached, and the metadata view
    // after the attachment, because its callbacks need the delegate that comes with the results
    // model.
    auto app = QLApplication::getInstance();
    auto customization = QLCustomization::getInstance();
    auto& hooks = TrellisContentHooks::get();
    const auto interfaceText = contentLookAndFeel->findColour (juce::Label::textColourId);
    const auto panelOn = customization->getCustomColour ("panelOnColour", juce::Colour (0xff8ce8fc));
    const auto panelFill = customization->getCustomColour ("panelFillColour", juce::Colours::white);

    leftPanelButton = std::make_unique<QLInterfaceButton> ("leftpanel", true);
    // Both states use the same shape, so the colour alone tells whether the button is on:
    // panelOnColour when toggled, panelFillColour otherwise.
    leftPanelButton->setStyle (contentButtonStyle (customization->getPath ("leftpanelbox"), customization->getPath ("leftpanelbox"),
                                                   panelOn, panelFill, 25, 3, 3, 3, 3), true);
    addAndMakeVisible (*leftPanelButton);
    // The button's on state means that the panel is shown, while the method asks whether it is
    // collapsed, hence the negation.
    connections.emplace_back (leftPanelButton->clicked.connect ([this] (bool on) { setLeftPanelCollapsed (! on); }));

    scanIndicator = std::make_unique<QLBackgroundScanIndicator>();
    addChildComponent (*scanIndicator);

    rightPanelButton = std::make_unique<QLInterfaceButton> ("rightpanel", true);
    rightPanelButton->setStyle (contentButtonStyle (customization->getPath ("rightpanelbox"), customization->getPath ("rightpanelbox"),
                                                    panelOn, panelFill, 25, 3, 3, 3, 3), true);
    // Set before the signal is connected and without a notification, so the initial on state does
    // not run showRightPanel while its neighbours are still missing.
    rightPanelButton->setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (*rightPanelButton);
    connections.emplace_back (rightPanelButton->clicked.connect ([this] (bool on)
    {
        if (on)
            showRightPanel();
        else
            collapseRightPanel();
    }));

    filterHolder = std::make_unique<AmalgamFilterHolder>();
    addAndMakeVisible (*filterHolder);
    // The meeting point of filtering and searching. The hook is looked up at each change instead
    // of being captured, so one installed or replaced later takes effect, and without one a filter
    // change starts no search.
    filterHolder->onFiltersChanged = [this]
    {
        if (auto& runSearch = TrellisContentHooks::get().runSearch)
            runSearch (filterHolder->getSearchRequest(), filterHolder->getFilters());
    };

    leftTabs = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtBottom);
    leftTabs->setTabBarDepth (22);
    addAndMakeVisible (*leftTabs);

    rdbFilterHolder = std::make_unique<QLRDBFilterHolder>();
    // The linked filter reaches the filter holder, the database and the search box through these
    // callbacks alone. They read the members when called, so a database opened later is used
    // without any rewiring.
    rdbFilterHolder->currentFilters = [this] { return filterHolder->getFilters(); };
    rdbFilterHolder->currentRequest = [this] { return filterHolder->getSearchRequest(); };
    rdbFilterHolder->facetValues = [this] (const juce::String& field, const juce::var& request)
    {
        // With no database open the linked filter receives an empty result instead of a query on a
        // null pointer.
        return currentDatabase != nullptr ? currentDatabase->getFacetValuesForSearch (field, request)
                                          : QLRDBFilterHolder::SharedStrings();
    };
    rdbFilterHolder->searchText = [this]
    {
        auto* box = topToolbar != nullptr ? topToolbar->getSearchBox() : nullptr;
        return box != nullptr ? box->getText() : juce::String();
    };
    rdbFilterHolder->applyFilterList = [this] (const juce::var& filters) { replaceFilters (filters); };
    rdbFilterHolder->timeSearchDone = [this] (const juce::var& filter) { takeDurationFilter (filter); };
    connections.emplace_back (rdbFilterHolder->clearAllRequested.connect ([] {}));
    connections.emplace_back (filterHolder->filterCloseRequested.connect ([this] (const juce::var& filter)
    {
        return rdbFilterHolder->offerFilterRemoval (filter);
    }));
    filterHolder->suggestReference = rdbFilterHolder->getSelectionTree();
    // The false tells the tab component not to delete the page. The unique_ptr member owns it, and
    // a second owner would free it twice. The same holds for the other tabs on this side.
    leftTabs->addTab ("Linked Filter", juce::Colours::black, rdbFilterHolder.get(), false);

    // A change of the search text offers the linked filter a refresh.
    if (auto* box = topToolbar->getSearchBox())
        connections.emplace_back (box->autosuggestText.connect ([this] (const juce::String&)
        {
            rdbFilterHolder->scheduleRefresh();
        }));

    // Has to precede the request for the saved searches, since the tree asked for next is the
    // controller's own.
    if (hooks.prepareController != nullptr)
        hooks.prepareController();

    // An invalid tree means that the Saved Searches tab is left out and savedSearches stays null.
    // Playlists is then tab 1 instead of tab 2, so code should not rely on fixed tab numbers here.
    const auto searches = hooks.savedSearchesTree != nullptr ? hooks.savedSearchesTree() : juce::ValueTree();

    // The panel lists the controller's own tree, so a search saved or renamed shows at once.
    if (searches.isValid())
    {
        savedSearches = std::make_unique<QLSavedSearchesComponent> (searches, HQInitializer::getCommandManager());
        savedSearches->setSelectionCallback ([this] (juce::ValueTree search)
        {
            // The filters are stored as JSON text in the node's "data" property. A node without
            // that property is ignored and leaves the current filters as they are.
            if (search.hasProperty ("data") && filterHolder != nullptr)
                filterHolder->setFilters (QLJSONReader::read (search["data"].toString(), QLJSONReader::Escapes::frameworkWriter), true);
        });
        leftTabs->addTab ("Saved Searches", juce::Colours::black, savedSearches.get(), false);
    }

    playlists = std::make_unique<QLPlaylistComponent>();
    // A playlist picked becomes the only filter.
    playlists->playlistSelected = [this] (const juce::ValueTree& playlist)
    {
        // The filter has the shape {"listleg": {"recid": 12, "name": "Doors"}}, with recid 0 when
        // the node carries none. DynamicObject is reference counted and juce::var takes the
        // reference, so the raw pointers need no delete.
        auto* leg = new juce::DynamicObject();
        leg->setProperty ("recid", (int) playlist.getProperty ("recid", 0));
        leg->setProperty ("name", playlist.getProperty ("name").toString());
        auto* filter = new juce::DynamicObject();
        filter->setProperty ("listleg", juce::var (leg));

        // Both holders are emptied before the playlist goes in. Clearing afterwards would take the
        // new filter away again, and clearing just one would leave picks from the other beside it.
        if (rdbFilterHolder != nullptr)
            rdbFilterHolder->clearAllFilters();
        filterHolder->clearFilters (false);
        filterHolder->addFilter (juce::var (filter), true);
    };
    // Result rows dropped on a playlist add the selected records to it.
    playlists->playlistDropped = [this] (const juce::ValueTree& playlist) { addSelectionToPlaylist (playlist); };
    // Deleting reports every playlist and folder record it takes away, children first; the
    // database drops each one, so that a folder's playlists do not stay behind when only the
    // folder's node goes.
    const auto dropPlaylistRecord = [this] (int recid)
    {
        // Ids of zero or less are skipped, matching the 0 that stands for a missing recid in the
        // filter above. Without an open database there is nothing to delete from.
        if (currentDatabase != nullptr && recid > 0)
            currentDatabase->deletePlaylist (recid);
    };
    playlists->playlistDeleted.connect (dropPlaylistRecord);
    playlists->folderDeleted.connect (dropPlaylistRecord);
    leftTabs->addTab ("Playlists", juce::Colours::black, playlists.get(), false);

    // The results' font and rows as the customisation's script table sets them; a value it leaves
    // out keeps what the program had. Only the customisation alternates the rows: it is the one
    // that also gives their colour, so a colour scheme's stored "altRowColors" never paints rows
    // in a colour that was not chosen for them.
    if (const auto size = customization->getScriptValue ("fontSize", {}); ! size.isVoid())
        QLListboxModel::resultsFontSize() = (float) (double) size;
    // A void value means that the script leaves the key out, which differs from a stored false.
    // "boldFont" set to false turns bold off, while a missing "boldFont" leaves the current
    // setting alone.
    if (const auto bold = customization->getScriptValue ("boldFont", {}); ! bold.isVoid())
        QLListboxModel::resultsFontBold() = (bool) bold;
    if (const auto alternating = customization->getScriptValue ("alternatingRowColours", {}); ! alternating.isVoid())
        QLListboxModel::setAlternatingRowColours ((bool) alternating);

    resultsTable = std::make_unique<QLTableListBox> ("mainListbox");
    addAndMakeVisible (*resultsTable);
    resultsTable->setName ("listbox");
    resultsTable->setMultipleSelectionEnabled (true);
    resultsTable->setOutlineThickness (1);
    resultsTable->setRowHeight (55);
    resultsTable->setHeaderHeight (25);
    resultsTable->setAutoSizeMenuOptionShown (false);
    resultsTable->setColour (juce::TextEditor::highlightColourId,
                             customization->getCustomColour ("ResultsSelectionColour", juce::Colours::crimson));
    const auto scrollbar = customization->getCustomColour ("ResultsScrollbarColour", juce::Colours::darkgrey);
    resultsTable->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, scrollbar);
    resultsTable->getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, scrollbar);

    browserTabs = std::make_unique<OrmondTabbedComponent>();
    browserTabs->setTabBarDepth (25);
    addAndMakeVisible (*browserTabs);

    summaryView = std::make_unique<QLSummaryView> (app->colours);
    summaryView->valueChosen = [this] (const juce::String& field, const juce::String& value)
    {
        // A value picked in the summary gives, for example, {"facet": "Category", "value": "Rain",
        // "sidefilter": false, "summary": true}. The linked filter is refreshed last, because it
        // reads the filter list back through currentFilters and should find the new entry there.
        auto* facet = new juce::DynamicObject();
        facet->setProperty ("facet", field);
        facet->setProperty ("value", value);
        facet->setProperty ("sidefilter", false);
        facet->setProperty ("summary", true);
        filterHolder->clearSideFilterMarks();
        filterHolder->addFilter (juce::var (facet), true);
        rdbFilterHolder->scheduleRefresh();
    };
    // This copies the std::function as it is now, so it must follow the assignment above, and a
    // later change to valueChosen would not carry over.
    summaryView->fieldValueChosen = summaryView->valueChosen;
    summaryView->fieldValuesQuery = [this] (const juce::String& field) { return summaryValuesFor (field); };
    summaryView->fieldChosen = [] (const juce::String& field)
    {
        // The chosen field is stored before the refresh is requested, so a refresh that consults
        // the preference finds the new one. The null undo manager keeps the choice out of any undo
        // history.
        QLApplication::getInstance()->v5Prefs.setProperty ("subSearchField", field, nullptr);
        if (auto& refresh = TrellisContentServiceHooks::get().refreshSummary)
            refresh();
    };
    browserTabs->addSummaryTab (summaryView.get(), app->colours);

    recordLabel = makeContentLabel ("recordLabel", "Found:0", juce::Justification::centredRight);
    addAndMakeVisible (*recordLabel);

    // Connected while the metadata view, the album model and the poster view do not exist yet,
    // which is why the handler tests its targets. A change that arrives before the album model is
    // made is caught up by setArtworkDatabase further down.
    connectDatabaseSignals();
    connectDatabaseFacts();

    databaseSelector = std::make_unique<QLHQDatabaseSelector>();
    addAndMakeVisible (*databaseSelector);

    auto* commands = HQInitializer::getCommandManager();
    rowHeightButton = std::make_unique<QLInterfaceButton> ("rowHeight", false);
    rowHeightButton->setStyle (contentButtonStyle (customization->getPath ("expand"), customization->getPath ("compact"),
                                                   juce::Colours::transparentBlack, interfaceText, 28, 6, 4, 6, 4), true);
    expandWidthsButton = std::make_unique<QLInterfaceButton> ("expandwidths", false);
    expandWidthsButton->setStyle (contentButtonStyle (customization->getPath ("expandcols"), {},
                                                      juce::Colours::transparentBlack, interfaceText, 28, 4, 4, 4, 4), true);
    // Without a command manager both buttons still appear, but a click has no command to run.
    if (commands != nullptr)
    {
        rowHeightButton->setCommandToTrigger (commands, 8284, true);
        expandWidthsButton->setCommandToTrigger (commands, 8330, true);
    }
    addAndMakeVisible (*rowHeightButton);
    addAndMakeVisible (*expandWidthsButton);

    screensetLabel = makeContentLabel ("presets", "Screenset:", juce::Justification::centredRight);
    screensetLabel->setTooltip ("Alt click to set a screenset, click to recall");
    addAndMakeVisible (*screensetLabel);

    recallButtons = std::make_unique<QLRecallButtons>();
    addAndMakeVisible (*recallButtons);
    // A screenset is recalled over the open database's columns; with none open nothing happens.
    recallButtons->recallClicked.connect ([this] (int slot)
    {
        auto& hooks = TrellisContentHooks::get();
        const auto names = hooks.orderedColumnNames ? hooks.orderedColumnNames() : nullptr;
        // The column helper is built anew for each click because resultsModel is still unset when
        // this handler is connected. attachContent supplies the model further down, and the
        // refresh callback likewise works on the state at the time of the click.
        if (names != nullptr && resultsTable != nullptr)
            QLResultsColumns (*resultsTable, resultsModel, [this] { refreshResults(); }).recallScreenset (*names, slot);
    });
    recallButtons->saveClicked.connect ([this] (int slot)
    {
        // Saving needs no column names, unlike recalling, so it works with no database open as
        // long as the table exists.
        if (resultsTable != nullptr)
            QLResultsColumns (*resultsTable, resultsModel, [this] { refreshResults(); }).saveScreenset (slot);
    });

    countLabel = makeContentLabel ("countLabel", "Selected:0", juce::Justification::centredRight);
    addAndMakeVisible (*countLabel);

    for (auto* label : { recordLabel.get(), screensetLabel.get(), countLabel.get() })
        label->setLookAndFeel (contentLookAndFeel.get());

    // Hands this panel to the controller and receives the results model. The album model and
    // poster view are still null during the call, so whatever the controller calls back on this
    // object must cope with that, as hasArtworkKeys and showArtworkKeys do.
    if (hooks.attachContent != nullptr)
        resultsModel = hooks.attachContent (this);

    // What the views ask of the controller goes through the delegate the results model reports to.
    auto* delegate = resultsModel != nullptr ? resultsModel->getDelegate() : nullptr;

    // The callbacks copy the delegate pointer found now and do not look it up again. The delegate
    // therefore has to live as long as they can fire, and if no model was attached they do
    // nothing.
    topToolbar->setFolderChosenCallback ([delegate] (const juce::String& folder)
    {
        if (delegate != nullptr)
            delegate->addFacetFilter ("Pathname", folder + "/*", false);
    });

    // The panel's artwork clicks filter like the poster view's; an edit-mode commit is written
    // into the selected records by the controller.
    auto addArtworkFilter = [this] (const char* kind, const juce::String& hash)
    {
        // The kind is itself the property name, so a click gives {"artwork": hash} and an
        // exclusion gives {"excludeartwork": hash}.
        auto* filter = new juce::DynamicObject();
        filter->setProperty (kind, hash);
        filterHolder->clearSideFilterMarks();
        filterHolder->addFilter (juce::var (filter), true);
    };

    QLMetadataView::Callbacks viewCallbacks;
    // The helper is captured by copy, since the local variable is gone when buildPanels returns
    // and the clicks come later.
    viewCallbacks.artworkClicked = [addArtworkFilter] (const juce::String& hash) { addArtworkFilter ("artwork", hash); };
    viewCallbacks.artworkExcludeClicked = [addArtworkFilter] (const juce::String& hash) { addArtworkFilter ("excludeartwork", hash); };
    viewCallbacks.searchInField = [delegate] (const juce::String& field, const juce::String& text)
    {
        if (delegate != nullptr)
            delegate->advancedSearch (field, text);
    };
    viewCallbacks.fieldClicked = [delegate] (const juce::String& field, const juce::String& value, bool flag)
    {
        if (delegate != nullptr)
            delegate->addFacetFilter (field, value, flag);
    };
    // Without a writer the panel offers no edit mode (it would drop what is typed).
    if (hooks.assignMetadataToSelection != nullptr)
        viewCallbacks.editField = [] (const juce::String& field, const juce::String& text)
        {
            // Whether the panel can be edited is decided once, when it is built. The writer itself
            // is fetched again at each commit, so a hook removed meanwhile makes the commit do
            // nothing instead of calling an empty function.
            if (auto& assign = TrellisContentHooks::get().assignMetadataToSelection)
                assign (field, text);
        };
    viewCallbacks.openURL = [] (const juce::String& text) { openMetadataLink (text); };
    viewCallbacks.popOut = [this] (juce::Button*) { toggleMetadataPopout(); };
    // The callbacks are moved into the view, so they must all be filled in by now; setting one on
    // viewCallbacks afterwards would not reach the panel.
    metadataView = std::make_unique<QLMetadataView> (std::move (viewCallbacks), app->colours);
    metadataView->setBackgroundColour (customization->getCustomColour ("MetadataPanelBGColour", juce::Colours::black));
    showMetadataTab();

    albumModel = std::make_unique<AlbumViewModel>();
    // The database signal may have fired before the album model existed, and its handler skips a
    // missing model. Passing the current database here closes that gap, and null is accepted.
    setArtworkDatabase (currentDatabase);
    // The view is given a raw pointer to the model, which stays owned by albumModel, so the model
    // has to outlive the view's use of it.
    posterView = std::make_unique<QLPosterViewComponent> (albumModel.get());
    browserTabs->addArtworkTab (posterView.get());
    connections.emplace_back (albumModel->thumbnailsChanged.connect ([this] { posterView->refreshVisibleCells(); }));
    connections.emplace_back (posterView->itemSelected.connect ([this] (int index)
    {
        // A click beside the posters, or on one without artwork, filters nothing.
        const auto key = albumModel->getKeyAt (index);

        if (key.isEmpty())
            return;

        auto* filter = new juce::DynamicObject();
        filter->setProperty ("artwork", key);
        filterHolder->clearSideFilterMarks();
        filterHolder->addFilter (juce::var (filter), true);

        if (rdbFilterHolder != nullptr)
            rdbFilterHolder->scheduleRefresh();
    }));
    // Turning to the tab shows the artwork of the current search.
    // Turning to the summary or the artwork tab refreshes it from the current results.
    browserTabs->summaryTabShown = [] { if (auto& hooks = TrellisContentHooks::get(); hooks.refreshSidePanel) hooks.refreshSidePanel(); };
    browserTabs->artworkTabShown = browserTabs->summaryTabShown;

    // The spot lists of this support folder, opened and built once per folder.
    spotManager = QLSpotManager::getInstance();
    // The manager is a shared instance, so it may already be open when this panel is built. A
    // missing root forces the opening even when the folder matches, since the spotting view needs
    // a tree to show.
    if (spotManager->getSpottingFolder() != app->getSupportFolder().getChildFile ("Spotting") || spotManager->getRoot() == nullptr)
    {
        // openDatabase receives the support folder itself, whereas the test above compares with
        // its "Spotting" subfolder. Passing the subfolder here would not match that pairing.
        spotManager->openDatabase (app->getSupportFolder());
        spotManager->buildSpottingRoot();
    }
    spotRoot = spotManager->getRoot();
    // Created with a plain new because the tab is added with true and so deletes its page. The
    // member does not own it and must not be deleted or used once the tab is gone; the transfer
    // viewer below follows the same rule.
    spottingContent = new QLSpottingContent (spotRoot, app->colours, app->hqprefs);
    browserTabs->addTab ("Spotting", juce::Colour (0xfff9f8f9), spottingContent, true);
    spottingContent->getTreeView().setColour (juce::TreeView::selectedItemBackgroundColourId,
                                              customization->getCustomColour ("spottingHighlightColour", juce::Colours::blue.withAlpha (0.3f)));
    // A stored state that does not parse leaves the tree as built.
    spottingContent->restoreState (app->v5Prefs["spottingState"].toString());

    transferViewer = new QLTransferViewer (HQInitializer::getCommandManager());
    transferViewer->setColours (customization->getCustomColour ("TransferHistoryBackGroundColour", juce::Colours::black),
                                customization->getCustomColour ("TransferHistoryTextColour", juce::Colours::white),
                                customization->getCustomColour ("transferHistoryHilightColour", juce::Colours::red).withAlpha (0.5f));
    browserTabs->addTab ("Transfer History",
                         contentContrasting (customization->getCustomColour ("MetadataPanelBGColour", juce::Colours::black)),
                         transferViewer, true);
    // The spotting panel's and the transfer history's callbacks, once both exist.
    installSpottingCallbacks();
    browserTabs->setCurrentTabIndex (0);
}

// Subscribes to the signal that announces the open database and passes each change on to the views
// that depend on it. Without the hook nothing is connected, and currentDatabase keeps the value it
// has. A null database means closed: the views then get empty trees and lists, and databaseKind
// becomes 0 whatever type was sent.
void TrellisContent::connectDatabaseSignals()
{
    auto& hooks = TrellisContentHooks::get();

    if (hooks.connectDatabaseChanged == nullptr)
        return;

    connections.emplace_back (hooks.connectDatabaseChanged ([this] (QLDatabaseController* database, int type)
    {
        // Stored before anything else, because the updates below may lead views to callbacks, such
        // as the facet lookup, that read this member and must not reach the previous database.
        currentDatabase = database;

        if (playlists != nullptr)
            playlists->setPlaylistTree (database != nullptr ? database->getPlaylistTree() : juce::ValueTree());

        updateToolbarForDatabase (database, type);
        databaseKind = database != nullptr ? type : 0;
        readRecordCount (database);

        if (rdbFilterHolder != nullptr)
            rdbFilterHolder->setAvailableFields (database != nullptr ? database->getFacetTableNames()
                                                                     : QLRDBFilterHolder::SharedStrings());

        if (metadataView != nullptr)
            metadataView->setLocalDatabase (type == 3);

        // Testing the model covers the poster view too, since buildPanels makes one right after
        // the other. The provider is switched first and the keys of the old database are dropped
        // next, so the redraw at the end does not ask the new database for old hashes.
        if (albumModel != nullptr)
        {
            setArtworkDatabase (database);
            albumModel->setArtworkKeys (nullptr);
            posterView->scrollToTop();
            posterView->refresh();
        }
    }));
}

// Replaces the model's image source and requires albumModel to exist. The provider captures the
// pointer by value instead of reading currentDatabase from another thread, so this must be called
// again whenever the database changes, or the model would go on asking the previous one.
void TrellisContent::setArtworkDatabase (QLDatabaseController* database)
{
    // The model asks on its own thread; the database answers under its own lock.
    albumModel->setImageProvider ([database] (const juce::String& key)
    {
        // Keys come only from an open database: asked without one is a caller's fault.
        if (database == nullptr)
        {
            // The assertion stops in debug builds only. A release build goes on and returns an
            // empty block, so the poster simply has no picture.
            jassertfalse;
            return QLDatabaseController::SharedBlock();
        }

        return database->getArtworkForHash (key);
    });
}

// Gives an empty string while the tabs have not been built, so callers can compare names without a
// null test of their own.
juce::String TrellisContent::getShownBrowserTab()
{
    return browserTabs != nullptr ? browserTabs->getCurrentTabName() : juce::String();
}

// Updates the summary's choice of fields and its values. A null field list means that the choices
// stay as they are and just the values are replaced; before the summary view exists the call does
// nothing.
void TrellisContent::showSubSearchList (std::shared_ptr<juce::StringArray> fields, const juce::String& field,
                                        boost::shared_ptr<juce::StringArray> values, juce::juce_wchar separator,
                                        bool colourValues)
{
    if (summaryView == nullptr)
        return;

    if (fields != nullptr)
    {
        // Fields whose values are unique per file make no summary.
        auto choices = boost::make_shared<juce::StringArray> (*fields);
        // The names are removed from a copy, because the caller shares the original list. Names
        // that are not in it are passed over, and the comparison respects case. Filename, Category
        // and Duration, for example, leave just Category to choose from.
        for (auto* unique : { "Filename", "FilePath", "Keywords", "Source", "FXName", "Duration", "ixmlFileUID",
                              "ixmlOriginalFilename", "ixmlParentFilename", "ixmlParentUID", "BWSMPTEStamp",
                              "BWSMPTEOutStamp", "Lyrics", "BWUMID", "BWTimeStamp" })
            choices->removeString (unique);
        summaryView->setFieldNames (choices, field);
    }

    summaryView->setSummaryValues (values, separator, colourValues);
}

// Also false before the model exists, so it may be called while the interface is still being
// built.
bool TrellisContent::hasArtworkKeys()
{
    return albumModel != nullptr && albumModel->getNumItems() > 0;
}

// Replaces the posters with those of a new result and returns to the top, as the old scroll
// position says nothing about the new list. The keys must come from the database last given to
// setArtworkDatabase, because the pictures are fetched from there. A null list empties the view,
// as the database handler does.
void TrellisContent::showArtworkKeys (boost::shared_ptr<juce::StringArray> keys)
{
    if (albumModel == nullptr || posterView == nullptr)
        return;

    albumModel->setArtworkKeys (keys);
    posterView->scrollToTop();
    posterView->refresh();
}

//==============================================================================
void TrellisContent::buildAuditionStrip()
{
    // The player may be null. The strip is then built all the same, with its controls working on
    // values of their own where a player would supply them.
    auto app = QLApplication::getInstance();
    auto customization = QLCustomization::getInstance();
    auto* player = getPlayer();
    const auto iconColour = contentLookAndFeel->findColour (juce::Label::textColourId);

    speakerSmall = std::make_unique<QLColouredImageComponent> (customization->getImage ("speakersm"));
    speakerSmall->setColour (iconColour);
    addAndMakeVisible (*speakerSmall);

    volumeSlider = std::make_unique<juce::Slider> ("audition");
    volumeSlider->setLookAndFeel (contentLookAndFeel.get());
    volumeSlider->setSliderStyle (juce::Slider::LinearHorizontal);
    // An interval of 0 makes the slider continuous instead of stepping.
    volumeSlider->setRange (0.0, 1.0, 0.0);
    // A double click, or a single click with Alt held, puts the slider back to 1.0.
    volumeSlider->setDoubleClickReturnValue (true, 1.0, juce::ModifierKeys::altModifier);
    volumeSlider->setTextBoxStyle (juce::Slider::NoTextBox, true, 40, 20);
    volumeSlider->setPopupDisplayEnabled (false, false, nullptr);
    addAndMakeVisible (*volumeSlider);
    // The slider now shares its value with the preference: moving it stores the volume, and a
    // change of the preference moves it.
    volumeSlider->getValueObject().referTo (app->valuePrefs.getPropertyAsValue ("auditionVolume", nullptr));
    volumeSlider->addListener (this);
    // Picking up the stored volume is not reported to slider listeners, so the starting value is
    // sent through the hook by hand. Without this the playback side would not hear of it until the
    // user moved the slider.
    if (auto& setVolume = TrellisContentHooks::get().setAuditionVolume)
        setVolume ((float) volumeSlider->getValue());

    speakerLarge = std::make_unique<QLColouredImageComponent> (customization->getImage ("speakerlg"));
    speakerLarge->setColour (iconColour);
    addAndMakeVisible (*speakerLarge);

    pitchSlider = std::make_unique<QLPitchSlider> ("pitch");
    pitchSlider->setLookAndFeel (contentLookAndFeel.get());
    pitchSlider->setSliderStyle (juce::Slider::LinearHorizontal);
    // The range ends just above zero, so the pitch value set with the slider never reaches 0.
    pitchSlider->setRange (0.001, 2.0, 0.0);
    // The player's own value is the source here, so slider and player stay in step. Without a
    // player the slider keeps a private value.
    if (player != nullptr)
        pitchSlider->getValueObject().referTo (player->pitchValue);
    pitchSlider->setDoubleClickReturnValue (true, 1.0, juce::ModifierKeys::altModifier);
    // A click on the track does not make the pitch jump to the mouse; the drag starts from the
    // present value.
    pitchSlider->setSliderSnapsToMousePosition (false);
    pitchSlider->setTextBoxStyle (juce::Slider::NoTextBox, false, 40, 20);
    // The value bubble appears while dragging and while hovering. With this panel as its parent it
    // is drawn inside the window instead of as a separate desktop window.
    pitchSlider->setPopupDisplayEnabled (true, true, this);
    pitchSlider->addListener (this);
    addAndMakeVisible (*pitchSlider);

    pitchToggleButton = std::make_unique<juce::DrawableButton> ("pitchToggle", juce::DrawableButton::ImageRaw);
    pitchToggleButton->setTooltip ("Toggle pitch display units");
    pitchToggleButton->setClickingTogglesState (true);
    pitchToggleButton->setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    pitchToggleButton->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    {
        // The picture follows the toggle state: the percent sign when off, the music sign when on.
        auto percent = contentDrawable (customization->getImage ("pitchtogglepercent"));
        auto music = contentDrawable (customization->getImage ("pitchtogglemusic"));
        pitchToggleButton->setImages (percent.get(), nullptr, nullptr, nullptr, music.get());
    }
    pitchToggleButton->setSize (23, 23);
    pitchToggleButton->addListener (this);
    addAndMakeVisible (*pitchToggleButton);

    keyboardButton = std::make_unique<juce::DrawableButton> ("keyboardButton", juce::DrawableButton::ImageRaw);
    bindContentButtonToCommand (*keyboardButton, 8273);
    keyboardButton->setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    keyboardButton->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    {
        const auto keyboard = customization->getImage ("midikeyboard");
        // The resting picture is the darkened copy, so the plain picture reads as a highlight
        // under the mouse.
        auto normal = contentDrawable (contentDarkened (keyboard, 0.5f));
        auto over = contentDrawable (keyboard);
        keyboardButton->setImages (normal.get(), over.get());
    }
    keyboardButton->setSize (23, 23);
    addAndMakeVisible (*keyboardButton);

    sumToMonoButton = std::make_unique<juce::ToggleButton> ("Sum to Mono");
    loopButton = std::make_unique<juce::ToggleButton> ("Loop");
    for (auto [button, command] : { std::pair<juce::ToggleButton*, int> { sumToMonoButton.get(), 8291 },
                                    std::pair<juce::ToggleButton*, int> { loopButton.get(), 8340 } })
    {
        // The constructor used one string as both component name and caption. Clearing the name
        // leaves the caption, so the boxes still read "Sum to Mono" and "Loop".
        button->setName ({});
        button->setLookAndFeel (contentLookAndFeel.get());
        // Bound to a command, the box does not tick itself: it shows the command's tick.
        button->setClickingTogglesState (false);
        // JUCE asserts that a button bound to a command does not toggle itself, so this has to
        // follow the line that turns toggling off.
        bindContentButtonToCommand (*button, command);
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }

    recButton = std::make_unique<QLRecButton>();
    recButton->setSize (20, 20);
    // The button drives the controller's recorder; without a controller it keeps a tree of
    // its own in temp, so that it still shows and toggles.
    auto& services = TrellisContentServiceHooks::get();
    const auto recorder = services.recorderSettings != nullptr ? services.recorderSettings() : juce::ValueTree();
    // A ValueTree refers to shared data, so the button and the recorder work on the same state and
    // neither holds a copy. The fallback child is reused if it already exists.
    recButton->setStateTree (recorder.isValid() ? recorder : app->temp.getOrCreateChildWithName ("recorder", nullptr));
    addAndMakeVisible (*recButton);

    if (player != nullptr)
    {
        // Here the player's values are made to refer to the preferences, so the stored settings
        // win over what the player held before. Afterwards a change on either side is seen by the
        // other.
        player->skipSilence.referTo (app->extraPrefs.getPropertyAsValue ("skipsilence", nullptr));
        player->tailSeconds.referTo (app->valuePrefs.getPropertyAsValue ("vstTail", nullptr));
        player->fadeOutSeconds.referTo (app->extraPrefs.getPropertyAsValue ("auditionFadeOut", nullptr));
    }
}

void TrellisContent::buildTransferRow()
{
    auto app = QLApplication::getInstance();
    auto customization = QLCustomization::getInstance();
    // Read from the look and feel that buildInterface made, so this stage cannot run before it.
    const auto iconColour = contentLookAndFeel->findColour (juce::Label::textColourId);

    filepathComponent = std::make_unique<FilepathComponent>();
    filepathComponent->setLookAndFeel (contentLookAndFeel.get());
    // The controller takes the clicks on the path's folders.
    if (auto& listener = TrellisContentServiceHooks::get().pathListener)
        filepathComponent->addListener (listener());
    addAndMakeVisible (*filepathComponent);

    xferPathLabel = makeContentLabel ("xferpath", "xferpath", juce::Justification::centredLeft, false);
    xferPathLabel->setLookAndFeel (contentLookAndFeel.get());
    // The label's text now follows the stored transfer path, so the "xferpath" given to the
    // constructor is just a placeholder.
    xferPathLabel->getTextValue().referTo (app->valuePrefs.getPropertyAsValue ("xferPath", nullptr));
    xferPathLabel->setAlpha (0.6f);
    addAndMakeVisible (*xferPathLabel);

    setTransferButton = std::make_unique<juce::DrawableButton> ("setTransfer", juce::DrawableButton::ImageRaw);
    {
        // The folder shape is drawn into 23 by 23 pixels with insets of 4, which leaves 15 by 15
        // for the icon. The size matches the button's, set below.
        const auto folder = QLInterfaceButton::makeStateImage (customization->getPath ("folder"), 23, 23, iconColour,
                                                               juce::Colours::transparentBlack, 4, 4, 4, 4,
                                                               juce::Justification::centred);
        // The same scheme as the keyboard button, with a lighter veil of 0.3 at rest and the plain
        // icon under the mouse.
        auto normal = contentDrawable (contentDarkened (folder, 0.3f));
        auto over = contentDrawable (folder);
        setTransferButton->setImages (normal.get(), over.get());
    }
    setTransferButton->setSize (23, 23);
    setTransferButton->setWantsKeyboardFocus (false);
    setTransferButton->addListener (this);
    addAndMakeVisible (*setTransferButton);

    xferLabel = makeContentLabel ("xferLabel", "Transfer Path:", juce::Justification::centredRight);
    xferLabel->setLookAndFeel (contentLookAndFeel.get());
    xferLabel->setAlpha (0.8f);
    // Keeps the space the caption needs as a property of the label: the text width rounded up,
    // plus 10. A width of 84.3 gives 85 + 10 = 95. It is measured once, so a later change of text
    // or font needs a new value.
    xferLabel->getProperties().set ("width", (int) std::ceil (xferLabel->getFont().getStringWidthFloat (xferLabel->getText())) + 10);
    addAndMakeVisible (*xferLabel);

    timeTextLabel = makeContentLabel ("timeTextLabel", "Time:", juce::Justification::centredRight);
    // Any display face will do for the two read-outs, as long as both use it at 18 points.
    const juce::Font displayFont (juce::Font::getDefaultMonospacedFontName(), 18.0f, juce::Font::plain);
    // The position starts as a zero time, while the duration below starts empty. Both take the
    // larger read-out font after makeContentLabel has set its own, so the order of the calls
    // matters.
    playPositionLabel = makeContentLabel ("playPosition", "00:00.000", juce::Justification::centredLeft, false);
    playPositionLabel->setFont (displayFont);
    durationTextLabel = makeContentLabel ("durationTextLabel", "Duration:", juce::Justification::centredRight);
    durationLabel = makeContentLabel ("durationLabel", juce::String(), juce::Justification::centredLeft, false);
    durationLabel->setFont (displayFont);

    // The labels get their look and feel and their parent here in one go, captions and read-outs
    // alike, so that the texts in the row are drawn the same way.
    for (auto* label : { timeTextLabel.get(), playPositionLabel.get(), durationTextLabel.get(), durationLabel.get() })
    {
        label->setLookAndFeel (contentLookAndFeel.get());
        addAndMakeVisible (*label);
    }
}
