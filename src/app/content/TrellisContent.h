#pragma once

#include "QLJuce.h"

#include "platform/dragdrop/QLOwnDragsTarget.h"
#include "search/query/SearchCriterion.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>
#include <functional>
#include <memory>

class QLSQLite;

class AlbumViewModel;
class AmalgamFilterHolder;
class EditLabel;
class FilepathComponent;
class LambdaTimer;
class LyricWindow;
class OrmondTabbedComponent;
class QLTreeView;
class QLAudioPlayerInterface;
class QLAutoSuggest;
class VantorSuggestDelegate;
class QLCFArray;
class QLCFDictionary;
class QLFileConversion;
class QLBackgroundScanIndicator;
class QLColouredImageComponent;
class QLContentLookAndFeel;
class QLDatabaseController;
class QLFilterBrowser;
class QLFlexNode;
class QLHQDatabaseSelector;
class QLInterfaceButton;
class QLListboxModel;
class QLMetadataPopoutWindow;
class QLMetadataView;
class QLOverviewArea;
class QLPitchSlider;
class QLPlaylistComponent;
class QLPosterViewComponent;
class QLRDBFilterHolder;
class QLSummaryView;
class QLYogaAnimator;
template <typename T> class QLAnimatableJuggler;
class QLRecallButtons;
class QLRecButton;
class QLSavedSearchesComponent;
class QLSpotManager;
class QLSpottingContent;
class QLTableListBox;
class QLTransferViewer;
class QLTreeBase;
class QLVSTHQController;
class QLRackWindowHost;
class QLSamplerWindow;
class FerriteMainPageWatcher;
class QLScriptMenu;
class QLCommandKeyListener;
class QLUnicodeLabel;
class QLYogaResizableLayoutBar;
class TopToolbarComponent;

/**
    The main window's content component: everything below the window title. The toolbar, the
    filter row, the left panel (linked filter, saved searches, playlists), the column browser and
    the results table with its label row, the browser tabs (metadata, summary, artwork, spotting,
    transfer history), the audition strip, the transfer-path row and the waveform overview, placed
    by one flexbox tree whose side panels open and close by the flex of their nodes.

    The main window makes it with no arguments and owns it; building it takes and prepares the
    application controller (through TrellisContentHooks, since the controller sits in a library
    above this one), and deleting it stores the panel state and deletes the controller. The
    controller sees it through the virtual operations below, which the controller's own tests
    override in a stand-in made with the StandIn constructor (which builds nothing).
*/
class TrellisContent : public juce::Component,
                       public juce::ApplicationCommandTarget,
                       public juce::MidiKeyboardState::Listener,
                       public juce::Slider::Listener,
                       public juce::Button::Listener,
                       public juce::Label::Listener,
                       public juce::FileDragAndDropTarget,
                       public juce::DragAndDropContainer,
                       public QLOwnDragsTarget,
                       public juce::MenuBarModel,
                       private juce::Value::Listener,
                       private juce::ValueTree::Listener,
                       private juce::ChangeListener
{
public:
    TrellisContent();
    ~TrellisContent() override;

    //==============================================================================
    // What the application controller uses.

    /** The results table; never null once the content is built. */
    virtual juce::TableListBox* getResultsTable();
    /** Updates the results table's rows and repaints it. */
    virtual void refreshResults();

    /** Whether the filter row holds a playlist pill (one with the property "listleg"). */
    virtual bool hasPlaylistFilter();
    virtual bool isFilterBrowserShown();

    /** Hands a filter to the filter row: with replace, it replaces every pill and facet
        selection; the row then runs the merged search. */
    virtual void handOverFilter (const juce::var& filter, bool replace);

    /** Where the side tabs are on the screen (bubble messages point at them). */
    virtual juce::Rectangle<int> getSideTabsScreenBounds();
    virtual void toggleMetadataTab()  { toggleMetadataPopout(); }

    //==============================================================================
    // The results selection and the audition read-outs the controller drives while it loads
    // and plays sounds. Each does nothing when the child it forwards to was not built.

    /** The time read-out "mm:ss.hh": whole minutes, the seconds of the minute and the
        hundredths, each truncated (59.999 s reads "00:59.99", never rounded up). */
    static juce::String formatTimeReadout (double seconds);

    /** The results table's selected-row count; 0 without a table. */
    virtual int getNumSelectedRows();
    /** Selects one row alone and scrolls it into view. */
    virtual void selectResultRow (int row);
    virtual void deselectAllResults();
    /** The selection read-out beside the result count ("Selected:3"). */
    virtual void setSelectionText (const juce::String& text);
    bool hasSelection()        { return getNumSelectedRows() > 0; }
    bool hasSingleSelection()  { return getNumSelectedRows() == 1; }
    /** Whether the selection commands have a sound to act on: selected rows, or a current
        sound that came from outside the results table (a spot item, a file, a handed-over sound). */
    bool canActOnSound();

    /** The filter row's search request; void without a filter row. */
    virtual juce::var getSearchRequest();
    bool hasSearchRequest();
    /** Clears the facet panel's choices and every pill, notifying the row when asked. */
    virtual void clearFilters (bool notify);
    virtual void setSearchBoxText (const juce::String& text);
    virtual juce::String getSearchBoxText();
    /** The pre-filter names shown after "Pre-filtered by" in the result count. */
    juce::StringArray getPreFilters() const  { return preFilters; }
    void setPreFilters (const juce::StringArray& names)  { preFilters = names; }
    void clearPreFilters()  { preFilters.clear(); }
    /** The conditions the search pre-filters panel (command 8288) gave when it last closed; it
        opens again with them. */
    const juce::ReferenceCountedArray<SearchCriterion>& getPreFilterCriteria() const noexcept  { return preFilterCriteria; }
    /** The pre-filters panel while its call-out box is open, else null. */
    juce::Component* getPreFiltersPanel() const noexcept  { return preFiltersPanel.getComponent(); }
    /** The name of the browser tab that is showing ("Summary", "Artwork", ...); empty without
        the tabs. */
    virtual juce::String getShownBrowserTab();
    /** Shows the summary tab's field chooser (without the fields that are unique per file) with
        the current field, and the field's values among the current results. */
    virtual void showSubSearchList (std::shared_ptr<juce::StringArray> fields, const juce::String& field,
                                    boost::shared_ptr<juce::StringArray> values, juce::juce_wchar separator,
                                    bool colourValues);
    /** Whether the artwork tab holds artwork keys. */
    virtual bool hasArtworkKeys();
    /** Shows the artwork of these keys in the artwork tab, from the top. */
    virtual void showArtworkKeys (boost::shared_ptr<juce::StringArray> keys);
    /** The result count above the table ("Found:3 in", with the pre-filters), set without
        notifying its listeners. */
    virtual void setResultStatusText (const juce::String& text);
    // Filter browser feed (TrellisContentLayout.cpp).
    /** Gives the column browser its browse data, built for the chosen columns, and the
        database's facet fields the user may pick other columns from; the browser's clicks and
        column changes go to the controller through the content hooks. */
    virtual void setFilterBrowserData (boost::shared_ptr<QLSQLite> browseData, const juce::StringArray& facetFields);

    /** Shows the record's lyrics in the lyrics window and its artwork in the metadata panel,
        then the record itself there; every selection reaches it, loaded into the player or not.
        The artwork comes from the thumbnail cache ("LaunchPad/Thumbs", by the record's "hash",
        only for a hash that is a plain file name), else from the record's "Picture", which then
        fills the cache. No "hash", no artwork. */
    virtual void showArtworkOrLyrics (boost::shared_ptr<QLCFDictionary> metadata);
    /** Shows the sampler window, making it on first use when the player offers a sampler
        editor; with toggle a visible window is hidden instead. Not over ReWire. */
    virtual void showSamplerWindow (bool toggle = false);

    /** The playing length of the sound's region, as a time read-out. */
    virtual void setDurationLabel (double seconds);
    /** The play position, as a time read-out. */
    virtual void setPlayPositionLabel (double seconds);

    //==============================================================================
    // Commands (TrellisContentCommands.cpp) and audition handlers (TrellisContentAudition.cpp).

    /** Whether the user has the right: the controller's permissions decide; none refuses. */
    static bool userHasRight (const juce::String& right);
    /** The result of the DAW handler: the spot commands of the controller read it. */
    bool getDawCanSpot() const noexcept  { return dawCanSpot; }
    void setDawCanSpot (bool canSpot)  { dawCanSpot = canSpot; }
    juce::String getLastScript() const  { return lastScript; }
    void setLastScript (const juce::String& script)  { lastScript = script; }
    QLScriptMenu* getScriptMenu() const noexcept          { return scriptMenu.get(); }
    /** The "Processing Rack" window, null until the first "Show Rack Window". */
    juce::DocumentWindow* getRackWindow() const noexcept;
    /** The rack window's host (its content and commands); null when no rack window is installed. */
    QLRackWindowHost* getRackContent() const noexcept     { return rackContent.get(); }
    QLSamplerWindow* getSamplerWindow() const noexcept    { return samplerWindow.get(); }
    LyricWindow* getLyricWindow() const noexcept          { return lyricWindow.get(); }
    EditLabel* getEditTextLabel() const noexcept          { return editTextLabel.get(); }
    juce::DrawableButton* getSetTransferButton() const noexcept  { return setTransferButton.get(); }
    juce::DrawableButton* getPitchToggleButton() const noexcept  { return pitchToggleButton.get(); }
    juce::DrawableButton* getKeyboardButton() const noexcept     { return keyboardButton.get(); }
    QLHQDatabaseSelector* getDatabaseSelector() const noexcept   { return databaseSelector.get(); }
    juce::Label* getPlayPositionLabel() const noexcept    { return playPositionLabel.get(); }
    juce::Label* getDurationLabel() const noexcept        { return durationLabel.get(); }

    /** The search text rewritten for the search: " and " becomes " ", " or " becomes ",",
        " not " becomes "-", each ignoring case, in that order. */
    static juce::String rewriteSearchTerms (const juce::String& typed);
    /** The in-place editor's rectangle around a cell for the text (see the .cpp). */
    static juce::Rectangle<int> inPlaceEditorBounds (juce::Rectangle<int> cell, const juce::String& text);
    /** Scrolls the results to random rows for one second (command "Debug Scrolling"). */
    void debugScrollResults();
    /** Sets the pitch slider from the note: note 60 is 1, one semitone per note. */
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override {}
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void setLyricsText (const juce::String& text);
    /** Deselects the results, clears the controller's selection link and posts the call. */
    void playUnlistedSound (std::function<void()> call);
    /** Zooms the area by delta / 5 and puts fraction x of its view at the offset. */
    void scrollOverviewView (QLOverviewArea* area, double x, double delta, double offset);
    /** Sets or clears one bit of the overlay selection (optionally emptied first) and hands the
        set to the controller's region selection. */
    void overlaySelectionChanged (int index, bool add, bool clearFirst);
    juce::BigInteger getOverviewSelection() const  { return overviewSelection; }
    /** The metadata record of an existing local file the scanner accepts; empty otherwise. */
    static boost::shared_ptr<QLCFDictionary> readRecordForPath (const juce::var& path);

    /** The results model's floating field editor over the clicked cell (several rows, or
        "autosuggest"); it counts the requests (TrellisContentFieldEditor.cpp). */
    virtual void openFieldEditor();
    int getNumFieldEditorRequests() const noexcept  { return fieldEditorRequests; }
    /** Commits the in-place editor's edit of a result cell: the controller gets the record's
        old and new value of the field as one metadata change, and the results take the focus. */
    void labelTextChanged (juce::Label*) override;
    /** The in-place editor's cell: "FieldName", "FieldContents" (the text shown) and "RecID". */
    juce::ValueTree getEditTree() const  { return editTree; }
    /** The saved-search name prompt's callback: a name that is not empty saves the filters
        kept when "Save Search" opened the prompt. */
    static void saveSearchNamed (const juce::String& name, const juce::var& filters);
    /** The sampler window's close callback: hides the window. */
    void samplerWindowClosed();
    // Transfers, the DAW session and ident regions (the controller's transfer areas; bodies in
    // TrellisContentTransfers.cpp).

    /** The "Transfer Path:" label that the session bubbles point at; null when not built. */
    virtual juce::Component* getTransferPathLabel();
    /** The transfer history re-reads the transfer folder new transfers go to. */
    virtual void refreshTransferViewer();
    /** The overview's ident display shows the detected regions of the current sound. */
    virtual void showIdents (juce::ValueTree ident)  { juce::ignoreUnused (ident); }
    /** The overview's selected region (fractions of the sound). */
    virtual void selectOverviewRegion (double inPoint, double outPoint);
    /** Drops the artwork search filter (v5Prefs "filterArtwork" changed); the artwork panel's
        issue keeps the filter. */
    virtual void clearArtworkFilter() {}

    // The spot list as the controller's spot database reads it (TrellisContentSpotList.cpp).
    /** The root node of the spot list the Spotting tab shows; invalid when there is none. */
    virtual juce::ValueTree getSpotListTree();
    /** The spot folder that "Toggle Swapping Folder into Browser" shows: the Spotting tab's one
        selected folder, else the whole list (getSpotListTree). */
    virtual juce::ValueTree getSpotFolderToSwap();
    /** A database was opened while a spot folder was swapped in: the Spotting tab ends its swap
        quietly. */
    virtual void endSpotFolderSwap();

    //==============================================================================
    // File drops and drags (TrellisContentDrops.cpp).

    /** Whether files dragged over the window are taken: never during the content's own drag;
        a first path ending "lua", or one picture or Pro Tools session, always; otherwise any
        files, unless the spot database is current. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    /** Logs the first path and hands the whole list to the controller. */
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    /** Turns a drag of result rows ("ListboxDrag") or transfer-history rows
        ("transferViewerDrag") into an external drag of file copies with their split-channel
        companions; missing files are left out and told once. */
    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails& source,
                                               juce::StringArray& files, bool& canMoveFiles) override;
    /** The drags that leave the window as files: result rows and transfer-history rows. */
    bool leavesAsFiles (const juce::DragAndDropTarget::SourceDetails& source) override;
    /** The files of the selected result rows (with their companions); with no selection the
        current sound's file when it came from outside the results (source types 5 to 7). */
    juce::StringArray getDraggedResultFiles();
    /** The text of the last bubble a transfer-history drag showed at its list. */
    juce::String getDragBubbleText() const  { return dragBubbleText; }

    //==============================================================================
    // Header listeners (TrellisContentListeners.cpp); the preference and
    // value handlers below (valueTreePropertyChanged, valueChanged) live there too.

    /** Sends the sort column's field (delocalised) and direction to the controller; ("", false)
        without a sort column. */
    void tableSortOrderChanged (juce::TableHeaderComponent* header);
    /** Keeps miniPrefs "width" at the width of the "Waveform" column. */
    void tableColumnsResized (juce::TableHeaderComponent* header);
    /** Stores the visible fields as "displayFields"; a "Spectrogram" column makes rows 46 high. */
    void tableColumnsChanged (juce::TableHeaderComponent* header);

    //==============================================================================
    // Database menus, selectors, the DAW menu, the focus and the controller-facing filter and
    // tab operations (TrellisContentDatabaseMenus.cpp).

    /** The prefix of a server database's name in menus and the selector: "Ω" and one space. */
    static const juce::String serverDatabaseMarker;
    /** Fills the database menu: item i (from 1) per name, ticked when it is the current one,
        with the key of command 8368 + i as its shortcut text on items 1 to 9. */
    void buildDatabaseMenu (const juce::String& current, std::shared_ptr<juce::StringArray> names);
    /** Rebuilds the menu from the cached database list and gives it to the selector. */
    void refreshDatabaseMenu();
    /** Rebuilds the menu from a rescanned database list and gives it to the selector. */
    void databaseListChanged();
    const juce::PopupMenu& getDatabaseMenu() const noexcept  { return databaseMenu; }
    /** Opens a chosen menu entry: "Ω " and a name opens that server database (type 2), any
        other name the local library (type 3); an empty name does nothing. */
    static void openChosenDatabase (const juce::String& chosenName);
    /** The selector's text and state for the database now open (none: empty). */
    void updateDatabaseSelectorText (QLDatabaseController* database, QLHQDatabaseSelector* selector);
    /** The running DAWs as items 1 to n, the preferred one ticked; a preference naming no
        running DAW becomes the first running one. */
    void buildDAWMenu (juce::PopupMenu& menu);
    /** With this program in front, the controller re-reads the DAW session and transfer path. */
    void globalFocusChanged (juce::Component* focused);

    /** Adds a pill and notifies; with clearFirst every pill and side choice goes first,
        otherwise the facet pills stop being side filters. */
    void applyFilter (const juce::var& filter, bool clearFirst);
    void setFilters (const juce::var& filters, int notify);
    void removeTermFilters();
    void removeLastFilter();
    /** Runs the filter row's filters-changed callback; without one it logs and returns. */
    void callFilterHolderCallback (int number);
    juce::var getPlaylistFilter();
    bool isPlaylistFiltered()  { return hasPlaylistFilter(); }
    void setSideFilter (const juce::String& field, const juce::String& value);
    void refreshSideFilters();
    /** The side list must be read again: at once (after its 300 ms pause) while it shows, else
        when it is shown next. */
    void markSideFiltersDirty();
    /** The summary tab's values, with their separator and whether they are colours. */
    void showSummaryRecords (boost::shared_ptr<juce::StringArray> values, int separator, int colourList);
    /** The folder new spot items go into (the spot tree's own fallback applies); invalid
        without a spot tree. */
    juce::ValueTree getSpotTargetFolder();
    /** The spot-list tree of the "Spotting" tab, brought to the front of the side tabs; null
        without one. */
    QLTreeView* showSpotTree();
    /** The browser tab indices 1 and 2, also while the metadata view is popped out. */
    bool isSummaryTabShown();
    bool isArtworkTabShown();

    //==============================================================================
    // Main menu bar (TrellisContentMenuBar.cpp): the content is the main window's menu bar
    // model; each menu is built when it opens.

    /** The eleven menu names, in menu-bar order. */
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int menuIndex, const juce::String& menuName) override;
    /** The items that are not commands: scripts, screensets, databases and DAWs. */
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;
    /** Stores the layout as screenset index (0-based). */
    void storeScreensetAt (int index);
    /** Recalls screenset index (0-based) over the open database's columns; none open, nothing. */
    void recallScreensetAt (int index);
    /** The open database's name as the database menu gets it: "Ω " first for a server
        database; empty without a results provider. */
    juce::String getCurrentDatabaseMenuName();
    /** Whether Alt is held while a menu is built (JUCE's key state unless a test sets it). */
    std::function<bool()> isAltHeldForMenus;

    //==============================================================================
    // Panels, layout and the state kept at close.
    void setLeftPanelCollapsed (bool collapse);
    void showRightPanel();
    void collapseRightPanel();
    float getLeftPanelFraction() const;
    float getRightPanelFraction() const;
    float getOverviewFraction() const;
    bool isLeftPanelCollapsed() const;
    bool isRightPanelCollapsed() const;
    void setFilterBrowserVisible (int shown);
    void showMetadataTab();
    void popOutMetadata();
    void toggleMetadataPopout();
    /** Drops the content's reference to the plug-in rack controller: the quit path calls it
        before the window goes, and the close then leaves "lastdspstate.plist" alone. */
    void releaseRack();
    /** Applies the panel state stored in v5Prefs (the build posts this once, asynchronously). */
    void restorePanelState();

    /** Gives the facet rows of the linked filter the fields saved at the last close, as far as
        the open database still has them (temp "fieldList"), in saved order. */
    void restoreSavedFacetFields();
    juce::StringArray getSavedFacetFields() const  { return savedFacetFields; }

    /** What the toolbar shows for a database: its folders and the search prompt of its kind.
        The folder list follows once the database has read it in the background. */
    void updateToolbarForDatabase (QLDatabaseController* database, int type);
    /** Runs the callback once the results table has next painted (QLTableListBox::afterNextPaint),
        or at once without a results table: for a read of the whole library that would hold up
        the first screen's row reads at the process's SQLite lock. */
    void afterResultsPainted (std::function<void()> callback);

    /** Opens a link of the metadata view: http://, https:// and mailto: only; a text with "@"
        and no ":" is taken as a mail address. Anything else is logged and refused (a field's
        text may come from a file or a shared database). True when it was handed on. */
    static bool openMetadataLink (const juce::String& text);

    //==============================================================================
    // The children, for the window, the command and menu handlers and the tests.
    TopToolbarComponent* getTopToolbar() const noexcept        { return topToolbar.get(); }
    // Screenset buttons
    QLRecallButtons* getRecallButtons() const noexcept         { return recallButtons.get(); }
    juce::TabbedComponent* getLeftTabs() const noexcept        { return leftTabs.get(); }
    OrmondTabbedComponent* getBrowserTabs() const noexcept     { return browserTabs.get(); }
    QLMetadataView* getMetadataView() const noexcept           { return metadataView.get(); }
    QLOverviewArea* getOverviewArea() const noexcept           { return overviewArea.get(); }
    AmalgamFilterHolder* getFilterHolder() const noexcept      { return filterHolder.get(); }
    QLFilterBrowser* getFilterBrowser() const noexcept         { return filterBrowser.get(); }
    QLRDBFilterHolder* getRDBFilterHolder() const noexcept     { return rdbFilterHolder.get(); }
    QLSummaryView* getSummaryView() const noexcept             { return summaryView.get(); }
    QLAutoSuggest* getAutoSuggest() const noexcept             { return autoSuggest.get(); }
    VantorSuggestDelegate* getSuggestDelegate() const noexcept { return suggestDelegate.get(); }
    juce::Label* getRecordLabel() const noexcept               { return recordLabel.get(); }
    juce::Label* getScreensetLabel() const noexcept            { return screensetLabel.get(); }
    juce::Label* getCountLabel() const noexcept                { return countLabel.get(); }
    juce::Label* getXferLabel() const noexcept                 { return xferLabel.get(); }
    juce::Label* getXferPathLabel() const noexcept             { return xferPathLabel.get(); }
    juce::Slider* getVolumeSlider() const noexcept             { return volumeSlider.get(); }
    QLPitchSlider* getPitchSlider() const noexcept             { return pitchSlider.get(); }
    juce::ToggleButton* getLoopButton() const noexcept         { return loopButton.get(); }
    juce::ToggleButton* getSumToMonoButton() const noexcept    { return sumToMonoButton.get(); }
    juce::DrawableButton* getRewireButton() const noexcept     { return rewireButton.get(); }
    QLInterfaceButton* getLeftPanelButton() const noexcept     { return leftPanelButton.get(); }
    QLInterfaceButton* getRightPanelButton() const noexcept    { return rightPanelButton.get(); }
    juce::BubbleMessageComponent* getBubbleMessage() const noexcept  { return bubbleMessage.get(); }
    QLMetadataPopoutWindow* getMetadataPopout() const noexcept { return metadataPopout.get(); }
    bool isDaemonConnectionPending() const;

    /** The layout nodes the window's other handlers change. */
    struct LayoutNodes
    {
        QLFlexNode* root = nullptr;
        QLFlexNode* toolbar = nullptr;
        QLFlexNode* mainArea = nullptr;
        QLFlexNode* filterRow = nullptr;
        QLFlexNode* leftPanel = nullptr;
        QLFlexNode* leftBar = nullptr;
        QLFlexNode* centre = nullptr;
        QLFlexNode* filterBrowser = nullptr;
        QLFlexNode* rightBar = nullptr;
        QLFlexNode* rightPanel = nullptr;
        QLFlexNode* auditionRow = nullptr;
        QLFlexNode* auditionInner = nullptr;
        QLFlexNode* auditionVolume = nullptr;
        QLFlexNode* auditionLoop = nullptr;
        QLFlexNode* auditionMono = nullptr;
        QLFlexNode* transferRow = nullptr;
        QLFlexNode* overview = nullptr;
        QLFlexNode* bottomRow = nullptr;
    };
    const LayoutNodes& getLayoutNodes() const noexcept  { return nodes; }

    //==============================================================================
    // Control and service callbacks (TrellisContentCallbacks.cpp,
    // TrellisContentServiceCallbacks.cpp).

    /** The side list's time search: the new duration filter replaces the row's first
        duration pill and becomes the newest pill; the other pills keep their order. */
    void takeDurationFilter (const juce::var& filter);
    /** The side list's complete filter list replaces every pill (one notification). */
    void replaceFilters (const juce::var& filters);
    /** The summary view's values of a field: the current search without that field's own
        facet filter; null without a database. */
    boost::shared_ptr<juce::StringArray> summaryValuesFor (const juce::String& field);
    /** Result rows dropped on a playlist: the selected records are saved into it. */
    void addSelectionToPlaylist (const juce::ValueTree& playlist);
    /** The spotting panel's selected records: each selected row's record with the pending
        points (for the current or a handed-over sound), the monitor matrix and the pitch. */
    boost::shared_ptr<QLCFArray> getSelectedRecordsForSpotting();
    /** A new conversion on a copy of valuePrefs ("xferOption" 1 with "IQTransfers") with the
        rack's current plug-in chain. */
    static std::shared_ptr<QLFileConversion> makeSpottingConversion();
    QLRecButton* getRecButton() const noexcept                  { return recButton.get(); }
    FilepathComponent* getFilepathComponent() const noexcept    { return filepathComponent.get(); }

    /** The names of the overview callbacks, in the order they are set. */
    static const juce::Identifier* getOverviewCallbackNames (int& count);

    //==============================================================================
    void resized() override;
    void paint (juce::Graphics&) override {}
    /** Escape that no component inside took puts away a bubble the controller shows. */
    bool keyPressed (const juce::KeyPress&) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

protected:
    /** For the controller's tests: a content that builds nothing (the stand-in makes its own table). */
    struct StandIn {};
    explicit TrellisContent (StandIn);

private:
    void buildInterface();
    void buildPanels();
    void buildAuditionStrip();
    void buildTransferRow();
    void buildOverview();
    void buildLayoutTree();
    void connectDatabaseSignals();
    void connectDatabaseFacts();
    /** Asks the database for its record count in the background; "dbrecordcount" is 0 until
        the count arrives, and a count of a database no longer shown is dropped. */
    void readRecordCount (QLDatabaseController* database);
    void installSpottingCallbacks();
    void connectOverviewSignals();
    void setArtworkDatabase (QLDatabaseController* database);
    void setOverviewCallbacks();
    void removeOverviewCallbacks();
    void storeStateAtClose();
    void writeLastRackState();
    /** With "recallRackState" on, posts the load of "lastdspstate.plist" into the rack, as
        "Recall last rack state" loads it; the rack window stays as it was. */
    void recallLastRackState();
    void layOut();

    QLAudioPlayerInterface* getPlayer() const;

    void valueChanged (juce::Value&) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    bool built = false;

    std::unique_ptr<QLContentLookAndFeel> contentLookAndFeel;
    std::unique_ptr<TopToolbarComponent> topToolbar;
    std::unique_ptr<EditLabel> editTextLabel;
    std::unique_ptr<QLInterfaceButton> leftPanelButton, rightPanelButton, rowHeightButton, expandWidthsButton;
    std::unique_ptr<QLBackgroundScanIndicator> scanIndicator;
    std::unique_ptr<AmalgamFilterHolder> filterHolder;
    std::unique_ptr<juce::TabbedComponent> leftTabs;
    std::unique_ptr<QLRDBFilterHolder> rdbFilterHolder;
    std::unique_ptr<QLSavedSearchesComponent> savedSearches;
    std::unique_ptr<QLPlaylistComponent> playlists;
    std::unique_ptr<QLTableListBox> resultsTable;
    std::unique_ptr<OrmondTabbedComponent> browserTabs;
    std::unique_ptr<QLSummaryView> summaryView;
    std::unique_ptr<juce::Label> recordLabel, screensetLabel, countLabel;
    std::unique_ptr<QLHQDatabaseSelector> databaseSelector;
    std::unique_ptr<QLRecallButtons> recallButtons;
    std::unique_ptr<QLMetadataView> metadataView;
    std::unique_ptr<AlbumViewModel> albumModel;
    std::unique_ptr<QLPosterViewComponent> posterView;
    juce::ReferenceCountedObjectPtr<QLSpotManager> spotManager;
    std::shared_ptr<QLTreeBase> spotRoot;
    QLSpottingContent* spottingContent = nullptr;   // owned by browserTabs
    QLTransferViewer* transferViewer = nullptr;     // owned by browserTabs
    std::unique_ptr<QLColouredImageComponent> speakerSmall, speakerLarge;
    std::unique_ptr<juce::Slider> volumeSlider;
    std::unique_ptr<QLPitchSlider> pitchSlider;
    std::unique_ptr<juce::DrawableButton> pitchToggleButton, keyboardButton, setTransferButton, rewireButton;
    std::unique_ptr<juce::ToggleButton> sumToMonoButton, loopButton;
    std::unique_ptr<QLRecButton> recButton;
    std::unique_ptr<FilepathComponent> filepathComponent;
    std::unique_ptr<juce::Label> xferPathLabel, xferLabel;
    std::unique_ptr<juce::Label> timeTextLabel, playPositionLabel, durationTextLabel, durationLabel;
    std::unique_ptr<QLFilterBrowser> filterBrowser;
    std::unique_ptr<VantorSuggestDelegate> suggestDelegate;
    std::unique_ptr<QLAutoSuggest> autoSuggest;
    std::unique_ptr<QLOverviewArea> overviewArea;
    std::unique_ptr<QLYogaResizableLayoutBar> leftBar, rightBar, overviewBar;
    std::unique_ptr<juce::BubbleMessageComponent> bubbleMessage;
    std::unique_ptr<LyricWindow> lyricWindow;
    std::unique_ptr<QLRackWindowHost> rackContent;
    juce::ReferenceCountedObjectPtr<QLVSTHQController> rackController;
    std::shared_ptr<QLMetadataPopoutWindow> metadataPopout;
    std::unique_ptr<LambdaTimer> daemonTimer;

    // Commands and audition handlers.
    std::unique_ptr<QLScriptMenu> scriptMenu;
    std::unique_ptr<QLCommandKeyListener> commandKeys;
    /** Shows the browser tab at the index and leaves the keyboard where it was (the framework
        hands it to the tab's page). */
    void showBrowserTab (int index);
    std::unique_ptr<QLSamplerWindow> samplerWindow;
    std::unique_ptr<FerriteMainPageWatcher> samplerPageWatcher;
    juce::String lastScript;
    bool dawCanSpot = false;
    int fieldEditorRequests = 0;
    juce::ValueTree editTree;
    juce::var editOriginal;   // the cell's text when the editor opened
    bool openingEditor = false;
    void showRackWindow();
    void showOutputDeviceSelector();
    void showPreFilters();
    void takePreFilterCriteria (const juce::ReferenceCountedArray<SearchCriterion>& criteria);
    void showKeyCommandEditor();
    void showKeyboard();
    void openInPlaceEditor();
    void getEditCommandInfo (juce::ApplicationCommandInfo&);

    // Drops, drags, listeners and database menus.
    juce::PopupMenu databaseMenu;
    juce::String dragBubbleText;
    std::unique_ptr<juce::FocusChangeListener> focusWatcher;
    std::unique_ptr<juce::TableHeaderComponent::Listener> headerWatcher;
    /** Connects the header, the database selector, the database list and the focus watcher
        (the build calls it once the children exist). */
    void connectDropsAndMenus();
    void connectDatabaseMenus();
    // Main menu bar.
    juce::StringArray menuBarNames;
    juce::PopupMenu openDatabaseMenu;

    QLListboxModel* resultsModel = nullptr;
    QLDatabaseController* currentDatabase = nullptr;   // the controller's, as last announced
    juce::ReferenceCountedObjectPtr<QLAnimatableJuggler<QLYogaAnimator>> animationJuggler;
    int filterBrowserShown = 0;
    juce::StringArray savedFacetFields;
    juce::StringArray preFilters;
    juce::ReferenceCountedArray<SearchCriterion> preFilterCriteria;
    juce::Component::SafePointer<juce::Component> preFiltersPanel;
    juce::Value recordCount, dawValue, overviewValue, databaseKind;
    // Counts the databases shown, so that a background read of an earlier one is not shown.
    int folderListReads = 0, recordCountReads = 0;
    juce::ValueTree v5Prefs, colours, miniPrefs;
    juce::BigInteger overviewSelection;
    LayoutNodes nodes;
    std::vector<boost::signals2::scoped_connection> connections;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrellisContent)
};
