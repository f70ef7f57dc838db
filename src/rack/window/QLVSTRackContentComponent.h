#pragma once

#include "QLJuce.h"

#include "waveform/animation/QLAnimatable.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <bitset>
#include <functional>
#include <map>
#include <memory>

class QLAssignWindow;
class QLCommandKeyListener;
class QLCFArray;
class QLFlexNode;
class QLListComponent;
class QLRackModulatorAssign;
class QLVSTRackRow;
class QLVSTRackRowHolder;
class QLVSTTreeItem;
class QLYogaAnimator;
class RackPresetBackDrop;
class VSTSearchBoxLookAndFeel;

/**
    The content of the "Processing Rack" window: the toolbar, the 24 rack rows, the plug-in
    browser (search box, list of installed plug-ins and its count, the plug-in menu), the panel
    that assigns the sampler's controls to plug-in parameters, the MIDI-learn button and the
    preset tree in its backdrop. It is the command target of the rack's commands (category
    "Plugins"), carries the master bypass, and is the hub of signals through which the rows, the
    tree and the toolbar reach the rack controller and the preset database: it does no rack work
    itself. Signals that nobody connected do nothing. Message thread only.
*/
class QLVSTRackContentComponent : public juce::Component,
                                  public juce::DragAndDropContainer,
                                  public juce::Button::Listener,
                                  public juce::ValueTree::Listener,
                                  public juce::FileDragAndDropTarget,
                                  public juce::ApplicationCommandTarget
{
public:
    enum CommandIds
    {
        cmdClearRack = 8354,
        cmdLoadPreset = 8355,
        cmdSaveRack = 8356,
        cmdSaveAsRack = 8357,
        cmdToggleMinimize = 8359,
        cmdToggleMasterBypass = 8366,
        cmdRecallLastState = 8391
    };

    static constexpr int numRows = 24;

    explicit QLVSTRackContentComponent (juce::ApplicationCommandTarget* nextTarget);
    ~QLVSTRackContentComponent() override;

    //==============================================================================
    /** The toolbar's items (ids 1..12 and the gaps -2, -3). */
    class PluginFactory : public juce::ToolbarItemFactory,
                          public juce::Button::Listener
    {
    public:
        ~PluginFactory() override = default;
        void getAllToolbarItemIds (juce::Array<int>& ids) override;
        void getDefaultItemSet (juce::Array<int>& ids) override;
        juce::ToolbarItemComponent* createItem (int itemId) override;
        void buttonClicked (juce::Button* button) override;

        /** A customisation path drawn white into a 30 x 30 toolbar image. */
        static std::unique_ptr<juce::Drawable> createIcon (const juce::Path& path);
    };

    /** The installed plug-ins (instruments left out), as last read from the catalogue. */
    struct PlugInList
    {
        boost::signals2::signal<void (juce::ValueTree)> changed;
        juce::ValueTree list { "vst" };

        void refresh();
        juce::ValueTree getList() const  { return list.createCopy(); }
    };

    //==============================================================================
    // Signals and function members (connected by the rack window's host to the controller).
    boost::signals2::signal<void (int)> removePlugIn;
    boost::signals2::signal<juce::var()> slotSummaries;
    boost::signals2::signal<void (int)> showEditor;
    boost::signals2::signal<void (int)> toggleEditor;
    boost::signals2::signal<void (int, bool)> bypassChanged;
    boost::signals2::signal<juce::StringArray (int)> programNames;
    boost::signals2::signal<void (int, bool)> monitorOnlyChanged;
    boost::signals2::signal<std::map<int, juce::String> (int)> availableOutputFormats;
    boost::signals2::signal<std::map<int, juce::String> (int)> availableInputFormats;
    boost::signals2::signal<juce::String (int)> currentOutputFormat;
    boost::signals2::signal<void (int, const juce::String&)> setOutputFormat;
    boost::signals2::signal<juce::String (int)> currentInputFormat;
    boost::signals2::signal<void (int, const juce::String&)> setInputFormat;
    boost::signals2::signal<void (int, int)> selectProgram;
    boost::signals2::signal<juce::ValueTree()> presetTreeQuery;
    boost::signals2::signal<juce::StringArray()> recentPresets;
    boost::signals2::signal<void()> clearRackSignal;
    std::function<bool()> canSaveAs;
    std::function<juce::ValueTree()> touchedParameters;
    std::function<void (const juce::File&)> legacyImport;
    boost::signals2::signal<void (const juce::String&)> loadPresetByName;
    boost::signals2::signal<juce::var (int)> loadPreset;
    boost::signals2::signal<juce::var (boost::shared_ptr<QLCFArray>)> loadRackState;
    boost::signals2::signal<void (int)> savePreset;
    boost::signals2::signal<void()> backdropRearrange;
    boost::signals2::signal<void (int)> deleteFolder;
    boost::signals2::signal<void (int)> deletePreset;
    boost::signals2::signal<void()> toggleEditorWindows;
    boost::signals2::signal<void (bool)> masterBypassChanged;
    boost::signals2::signal<void (const juce::String&, const juce::String&, int, const juce::String&)> openPlugIn;
    boost::signals2::signal<void (int, int, bool)> movePlugIn;
    boost::signals2::signal<void()> rescanAll;
    boost::signals2::signal<void()> rescanWaves;
    boost::signals2::signal<void()> scanNew;
    boost::signals2::signal<void()> rearrangeWindows;
    std::function<juce::var (int)> presetRecord;
    boost::signals2::signal<void()> windowsToFront;
    /** Where each slot's state tree comes from for refreshRows (the controller's slot trees). */
    std::function<juce::ValueTree (int)> slotStateTree;

    //==============================================================================
    // Rack actions.
    void clearRack();
    void toggleMasterBypass();
    void setMasterBypass (bool on);
    bool isMasterBypassed() const noexcept  { return masterBypass; }
    /** True (and the current preset forgotten) when every row shows "NO PLUGIN". */
    bool checkRackEmpty();
    void openTagWindow();
    void closeAssignWindow();
    void showBubble (const juce::String& text);
    void showFoundCount (int count);
    void showLearningState (bool learning);
    void onModulatorPanelExpand (bool expanded);
    /** Gives each row the controller's tree of its slot (invalid when empty). */
    void refreshRows();
    /** The controller's row update: the state tree goes to the row of the slot. */
    void updateRow (const juce::String& name, bool bypassed, int slot, const juce::ValueTree& state);
    void refreshPlugInList();
    juce::ValueTree getTouchedParameters();

    //==============================================================================
    // Presets.
    void checkAutoloadCrash (const juce::ValueTree& presetTree);
    void savePresetAs (const juce::String& name);
    void saveRack();
    void loadSelectedPreset();
    void loadPresetFromItem (juce::ValueTree node);
    void loadPresetAsync (juce::ValueTree node);
    void recallLastState();
    void newFolder();
    void deleteSelected();
    void importLegacyPresets (const juce::File& file);
    QLVSTTreeItem* findFolderItem (int recid);
    /** Shows the "Save Preset" dialog and saves as the name typed. */
    void runSaveAsDialog();

    //==============================================================================
    juce::TreeView& getPresetTreeView() noexcept          { return *presetView; }
    RackPresetBackDrop& getBackDrop() noexcept            { return *backDrop; }
    QLRackModulatorAssign& getModulatorPanel() noexcept   { return *modulatorPanel; }
    QLListComponent& getPlugInList() noexcept             { return *plugInList; }
    juce::TextEditor& getSearchBox() noexcept             { return *searchBox; }
    juce::Label& getFoundLabel() noexcept                 { return *foundLabel; }
    juce::TextButton& getLearnButton() noexcept           { return *learnButton; }
    juce::Toolbar& getToolbar() noexcept                  { return *toolbar; }
    QLVSTRackRow& getRow (int slot) const                 { return *rows[slot]; }
    QLVSTRackRowHolder& getRowHolder() noexcept           { return *rowHolder; }
    PlugInList& getPlugInListHolder() noexcept            { return *plugInListHolder; }
    QLAssignWindow* getTagWindow() const noexcept         { return tagWindow.get(); }
    juce::BubbleMessageComponent& getBubble() noexcept    { return *bubble; }
    juce::UndoManager& getUndoManager() noexcept          { return undoManager; }
    const juce::ValueTree& getPresetTree() const noexcept { return presetTree; }
    const juce::ValueTree& getCurrentPreset() const noexcept  { return currentPreset; }
    /** The text of the last bubble shown (the bubble draws it itself). */
    const juce::String& getBubbleText() const noexcept    { return bubbleText; }

    /** Whether Alt and F1 are held now: they skip the autoload of one opening. Replaceable. */
    static std::function<bool()> autoloadSkipKeys;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override  { return false; }
    void buttonClicked (juce::Button* button) override  { handleMenu (button); }
    void handleMenu (juce::Button* button);
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails& details,
                                               juce::StringArray& files, bool& canMoveFiles) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override  { return nextTarget; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform (const InvocationInfo& info) override;

private:
    /** Tells the command manager that the commands' states changed (the toolbar follows). */
    static void commandStatesChanged();
    void buildLayout();
    void toggleMinimize();
    void handlePlugInMenuResult (int result);

    juce::ApplicationCommandTarget* nextTarget = nullptr;
    juce::UndoManager undoManager;
    PluginFactory factory;
    std::unique_ptr<QLCommandKeyListener> commandKeys;
    std::unique_ptr<juce::Toolbar> toolbar;
    std::unique_ptr<juce::Viewport> rackViewport;
    std::unique_ptr<QLVSTRackRowHolder> rowHolder;
    juce::OwnedArray<QLVSTRackRow> rows;
    std::unique_ptr<PlugInList> plugInListHolder;
    std::unique_ptr<QLListComponent> plugInList;
    std::unique_ptr<juce::Viewport> plugInViewport;
    std::unique_ptr<VSTSearchBoxLookAndFeel> searchLook;
    std::unique_ptr<juce::TextEditor> searchBox;
    juce::Value foundValue;
    std::unique_ptr<juce::Label> foundLabel;
    std::unique_ptr<juce::DrawableButton> menuButton;
    std::unique_ptr<QLRackModulatorAssign> modulatorPanel;
    std::unique_ptr<juce::TextButton> learnButton;
    std::unique_ptr<juce::TreeView> presetView;
    std::unique_ptr<RackPresetBackDrop> backDrop;
    std::unique_ptr<juce::BubbleMessageComponent> bubble;
    std::unique_ptr<QLAssignWindow> tagWindow;
    juce::String bubbleText;

    QLFlexNode* layoutRoot = nullptr;
    QLFlexNode* modulatorNode = nullptr;
    QLFlexNode* listAreaNode = nullptr;
    std::unique_ptr<QLYogaAnimator> modulatorAnimator;
    QLAnimatableJuggler<QLYogaAnimator>::Ptr flexJuggler;
    QLAnimatableJuggler<juce::Component>::Ptr componentJuggler;

    std::unique_ptr<QLVSTTreeItem> presetRoot;
    juce::ValueTree presetTree;
    juce::ValueTree currentPreset;
    /** The autoload preset whose load is under way: its "favestate" stays 1 until it is done. */
    juce::ValueTree guardedAutoload;
    bool masterBypass = false;
    std::bitset<numRows> bypassedBefore;
    boost::signals2::scoped_connection learningConnection, rackChangedConnection, listConnection;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QLVSTRackContentComponent)
    JUCE_DECLARE_NON_COPYABLE (QLVSTRackContentComponent)
};
