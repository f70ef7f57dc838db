#pragma once

#include "QLJuce.h"
#include "app/preferences/QLValueTreePropertyChangeListener.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "sampler/pages/window/QLSamplerMainPage.h"

#include <boost/signals2/signal.hpp>

#include <boost/shared_ptr.hpp>

#include <functional>
#include <memory>

class QLCommandKeyListener;
class QLCFDictionary;
class QLClipIndicator;
class QLFerriteMenuLookAndFeel;
class QLFlexNode;
class QLInterfaceButton;
class QLLayerParameterHolder;
class QLMasterFxView;
class QLMidiKeyboardComponent;
class QLMinimizeOver;
class QLProgressBarLF;
class QLRenderHand;
class QLSamplerAudioProcessor;
class QLSamplerLayerComponent;
class QLSamplerPresetsComponent;
class QLSamplerRecButton;
class QLSlotHolder;
class QLVUMeterComponent;
class QLYogaResizableLayoutBar;
class MidiInputPicker;
struct playerAttributes;
class SamplerComponentHolder;
class SamplerTransferTreeViewItem;
class SamplerLookAndFeel;
class SlotsSidePanelBackground;

/**
    The sampler's main page: the engine's editor, shown inside the sampler window. A menu bar and
    a top bar (panel toggles, MIDI inputs, render handles, recorder, sample rate, clip lamp, master
    gain and meters), the preset browser, the side panel (slot list, transfer list, keyboard) and
    a column of layer panels of which exactly the current slot's is in view, all laid out by one
    flexbox tree. A 40 ms timer polls the engine's meters, clip state, last controller and the
    current slot's positions while the page is showing. The page owns its command manager; its
    file operations are in QLSamplerMainPageFiles.cpp. Message thread only.
*/
class QLFerriteMainPage : public QLSamplerMainPage,
                          public juce::Value::Listener,
                          public juce::Timer,
                          public juce::DragAndDropContainer,
                          public juce::Button::Listener,
                          public QLValueTreePropertyChangeListener,
                          public juce::MenuBarModel,
                          public juce::ApplicationCommandTarget,
                          public juce::FileDragAndDropTarget,
                          public juce::ChangeListener,
                          public juce::TimeSliceThread
{
public:
    explicit QLFerriteMainPage (QLSamplerAudioProcessor& engine);
    ~QLFerriteMainPage() override;

    /** Installs the page as what the engine's editor factory makes (start-up). */
    static void installAsSamplerPage();

    //==============================================================================
    // The engine's, the player's and the controller's view of the page.
    void setStateTree (juce::ValueTree state) override  { setRecorderState (state); }
    void setRecorderState (juce::ValueTree state);
    void visibilityChangedByWindow (bool visible) override;
    void setCurrentSlot (int slotIndex) override;
    void setProgress (double value) override;
    void showLayer (int slotIndex) override;
    void refreshSlots() override;
    void resetSlots (bool rebuild) override;
    void createLayerComponent (QLSynthesiser* slot) override;
    QLSamplerLayerComponent* createLayerComponent (QLLayerParameterHolder& layer);
    void selectNewestRecording() override  { selectFirstTransfer(); }
    void selectFirstTransfer();
    void saveBackupPatch() override;
    void closeAllPluginEditors() override;
    void moveFloatingEditors (juce::Point<int> delta) override;

    /** The engine's state (getStateInformation) into block; true. */
    bool prepareRecall (juce::MemoryBlock& block);
    /** The MIDI captured with the last recording as a Standard MIDI File; none when none. */
    std::shared_ptr<juce::MemoryBlock> takeRecordedMidi();
    void getSamplerState (juce::MemoryBlock& destination) override  { prepareRecall (destination); }
    juce::MemoryBlock getRecordedMidi() override;

    /** The clip lamp after a poll: on while either channel clipped, unless 32-bit recording is
        on (clipping is no harm then: the lamp keeps its state); off once neither clips. */
    static void updateClipLamp (QLClipIndicator& lamp, float clipLeft, float clipRight, bool thirtyTwoBit);

    /** Shows the side panel (270 wide) or collapses it, over 0.2 s when animated. */
    void setSidePanelVisible (bool show, bool animate);
    /** Shows the texts in the status bubble over the page. */
    void showMessageBubble (const juce::String& title, const juce::String& text);

    juce::ApplicationCommandManager& getCommandManager() noexcept  { return *commandManager; }
    juce::KeyPressMappingSet* getKeyMappings() const;
    QLSamplerAudioProcessor& getProcessor() const noexcept  { return processor; }

    //==============================================================================
    // File operations (QLSamplerMainPageFiles.cpp).
    /** The library folder ("libraryPath"), made again when only it is missing; asks for another
        one when its parent is gone too; an empty File when the user cancels. */
    juce::File getLibraryFolder();
    /** The save chooser of "Save As Preset" and "Save As Patch": starts in the folder of
        "lastSavePath" (an absolute path to a folder) or else the library folder, stores the
        chosen folder as "lastSavePath" and asks before a place outside the library; a name typed
        without the pattern's extension gets it (asking before it replaces a file). The chosen
        file, or none when there is no folder to start in or the user cancelled. */
    juce::File chooseSaveTarget (const juce::String& title, const juce::String& patterns,
                                 bool nativeChooser, QLAlert::Icon questionIcon);
    /** Writes a preset file (".ferrite"); the result names what failed. */
    juce::Result savePreset (const juce::File& target);
    /** Writes a patch file (".fe88") through a temporary file; the result names what failed. */
    juce::Result savePatch (const juce::File& target);
    /** Records a file just saved in the recent list and as the engine's preset path. */
    void noteSavedFile (const juce::File& file);
    /** Opens a ".fe88" or ".ferrite" file (extension without case). One that holds no patch or
        preset is refused with an "Open Error" box: the current preset, its name and the recent
        list stay as they were, and the file is not written. */
    void openFile (const juce::File& file, bool addToRecents);
    /** The loaders of openFile; false when the file held nothing to load. */
    bool loadPatchFile (const juce::File& file);
    bool loadPresetFile (const juce::File& file);
    /** Loads one sound file into a slot (-1: the current slot). */
    void loadFileIntoSlot (const juce::File& file, int slot);
    /** The same, playing only the given source channels (their monitor matrix rows to outputs 0, 1, ...). */
    void loadFileChannelsIntoSlot (const juce::File& file, const juce::BigInteger& channels, int slot);
    /** Loads the sound of the first child of a tree of sound records into a slot. */
    void loadSoundTreeIntoSlot (juce::ValueTree sounds, int slot);
    /** Removes slot index from the engine, the slot list and the layer column. */
    void removeSlot (int index);
    /** Builds the built-in velocity curves under velocityCurves. */
    void buildVelocityCurves();
    /** Fills the engine's velocity table from a "curve" tree; an invalid tree changes nothing. */
    void applyVelocityCurve (juce::ValueTree curve);

    //==============================================================================
    // Menus and their actions (QLFerriteMainPageMenus.cpp).
    /** Asked while the File menu is built: whether Alt is held (the current modifier keys when
        empty); its two hidden items show only then. */
    std::function<bool()> isAltHeldForMenus;
    /** "Save As Patch": warns once about a sound made with the DSP rack, asks for a ".fe88" file
        starting in "lastSavePath" (else the library folder) and asks again before saving outside
        the library folder. */
    void saveAsPatchFromMenu();
    /** The key mappings editor in a call-out box over the page. */
    void showKeyMappingsEditor();
    /** The about box in a dialog window inside the page, run modally; both go when it ends. */
    void showAboutBox();

    //==============================================================================
    // FileDragAndDropTarget
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Component
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // MenuBarModel
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    // ApplicationCommandTarget
    juce::ApplicationCommandTarget* getNextCommandTarget() override  { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info) override;

    // DragAndDropContainer
    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails&,
                                               juce::StringArray& files, bool& canMoveFiles) override;

    //==============================================================================
    juce::ValueTree transferList;
    juce::MidiKeyboardState keyboardState;
    juce::MidiKeyboardState& getKeyboardState() override  { return keyboardState; }
    /** The sustain flag "Toggle Sustain" flips. */
    bool sustainOn = false;
    /** What "Copy Modulation Settings" took (invalid until then). */
    juce::ValueTree modulationClipboard;
    /** What "Copy All Parameters" took: a serialised slot container (none until then). */
    std::unique_ptr<juce::MemoryBlock> parameterClipboard;

    /** The page's command ids (see QLFerriteMainPageCommands.cpp for the table). */
    enum CommandIds
    {
        loadSelectedPresetCommand = 16384, togglePresetViewCommand, clearAllSlotsCommand, previousSlotCommand,
        nextSlotCommand, loadIntoSlotCommand, soloSlotCommand = 16392, muteSlotCommand, increaseVolumeCommand,
        decreaseVolumeCommand, toggleFxCommand, exportFlacCommand, deletePresetCommand, midiPanicCommand,
        saveCommand, toggleRecordCommand = 16402, reverseSoundCommand = 16404, clearSlotAudioCommand = 16406,
        clearAllAudioCommand, togglePauseCommand, targetParameterCommand = 16411, setTargetCcCommand,
        setLoadCcCommand, spotToDawCommand, renameRecordingCommand, toggleSustainCommand, scanFilesCommand,
        namingOptionsCommand, copyModulationCommand, pasteModulationCommand, clearModulationCommand,
        copyParametersCommand, pasteParametersCommand, recallSettingsCommand, reembedFilesCommand,
        loadFromReaperCommand, openPatchCommand, showPluginWindowsCommand, hidePluginWindowsCommand,
        arrangePluginWindowsCommand, saveAsPresetCommand, writeStemsCommand, newModulationItemCommand,
        assignLastParameterCommand
    };

    //==============================================================================
    // Command execution (QLFerriteMainPageCommands.cpp).
    /** What stands in for the component under the mouse (targeting, macro learning); the
        main mouse source's when empty. */
    std::function<juce::Component*()> componentUnderMouse;

    /** Shows the text in the status bubble along the page's top 30 pixels for 3 s. */
    void showMessageBubble (const juce::String& text);
    /** The text the status bubble showed last (empty until then). */
    const juce::String& getLastBubbleText() const noexcept  { return lastBubbleText; }
    /** The text the message bubble (targeting, macro notices) showed last. */
    const juce::String& getLastNoticeText() const noexcept  { return lastNoticeText; }
    /** Writes sound 0 of the current slot as FLAC into support / "Ferrite" / "Processed" with its
        metadata; the file written, or an empty File. */
    juce::File exportCurrentSoundToFlac();
    /** Re-saves the current preset or patch file; false when nothing was saved. */
    bool saveCurrentFile();
    /** "Save As Preset": asks for a file, confirming places outside the library folder. */
    void saveAsPreset();
    /** Renders the patch and spots the file into the chosen DAW. */
    void spotToDaw();
    /** Asks for a new name of the first selected recording (a RenamePrompt in a call-out box). */
    void renameSelectedRecording();
    /** Asks for a controller number for the engine's target (true) or the load controller. */
    void learnController (bool target);
    /** Opens or closes the preset panel, animated while the page shows. */
    void togglePresetPanel();

    //==============================================================================
    // Recorder control (QLFerriteMainPageRecorder.cpp).
    /** Starts a recording through the recorder tree, or stops the one running; false when
        nothing was started (no tree, or no folder chosen). */
    bool toggleRecording();

    //==============================================================================
    // Drag exports and handlers (QLFerriteMainPageExports.cpp).
    /** The render handle's files: the patch rendered into one file; null when nothing to drag. */
    std::shared_ptr<juce::StringArray> prepareRenderFiles();
    /** The REAPER handle's files: a project of the slots' regions; null when nothing to drag. */
    std::shared_ptr<juce::StringArray> exportReaperProject();
    /** The project the REAPER export writes for the engine's slots, one track per slot with a
        sound, before it is written. */
    juce::ValueTree buildReaperProject() const;
    /** Minimises the page to a 70 pixel strip (true) or restores its stored size (false). */
    void setMinimised (bool minimise);
    /** After a drop of a render: brings the chosen DAW forward (posted). */
    void activateChosenDaw();
    /** After a drop of a REAPER project: brings REAPER forward, else reveals the file (posted). */
    void activateReaper (const juce::StringArray& dropped);
    QLRenderHand& getRenderHand() const noexcept  { return *renderHand; }
    QLRenderHand& getReaperHand() const noexcept  { return *reaperHand; }

    /** The preset panel is open while its layout node keeps a minimum height above 0. */
    bool isPresetPanelOpen() const;
    /** The key mappings' file: support folder / "Ferrite" / "keycommands.xml". */
    static juce::File getKeyCommandsFile();
    /** Restores the mappings from the key mappings' file when it exists; a file that cannot be
        read or restored (restoreKeyMappings) leaves them as they were and logs "Unable to restore
        keycommands.xml". True when restored. */
    static bool restoreKeyCommands (juce::KeyPressMappingSet& mappings, const juce::File& file);
    /** Writes every current mapping, defaults included, to the key mappings' file through a
        temporary file; a failure keeps the file as it was and is logged. */
    void writeKeyCommands();
    /** The selected rows of the transfer list (SamplerTransferTreeViewItem), in selection order. */
    juce::Array<juce::TreeViewItem*> getSelectedTransfers() const;
    /** Emitted with the slot when the current slot changes and when the page is shown. */
    boost::signals2::signal<void (int)> slotChanged;
    boost::signals2::scoped_connection loaderConnection;

    // Read by tests and the commands.
    int getNumLayerPanels() const;
    QLSamplerLayerComponent* getLayerPanel (int index) const;
    QLSlotHolder& getSlotHolder() const noexcept                 { return *slotHolder; }
    SlotsSidePanelBackground& getSidePanel() const noexcept      { return *sidePanel; }
    SamplerComponentHolder& getLayerHolder() const noexcept      { return *layerHolder; }
    juce::Viewport& getLayerViewport() noexcept                  { return layerViewport; }
    juce::Label& getSampleRateLabel() const noexcept             { return *sampleRateLabel; }
    juce::Label& getControllerLabel() const noexcept             { return *controllerLabel; }
    juce::Label& getRecordTimeLabel() const noexcept             { return *recordTimeLabel; }
    juce::Label& getRecordStateLabel() const noexcept            { return *recordStateLabel; }
    juce::ProgressBar& getProgressBar() const noexcept           { return *progressBar; }
    QLClipIndicator& getClipIndicator() const noexcept           { return *clipIndicator; }
    QLVUMeterComponent& getMeter (int channel) const noexcept    { return channel == 0 ? *meterLeft : *meterRight; }
    QLInterfaceButton& getSidePanelToggle() const noexcept       { return *sidePanelToggle; }
    QLInterfaceButton& getPresetToggle() const noexcept          { return *presetToggle; }
    QLInterfaceButton& getPauseButton() const noexcept           { return *pauseButton; }
    QLSamplerRecButton& getRecButton() const noexcept            { return *recButton; }
    QLSamplerPresetsComponent* getPresetBrowser() const noexcept { return presetBrowser.get(); }
    juce::TreeView& getTransferTree() const noexcept             { return *transferTree; }
    juce::MenuBarComponent& getMenuBar() const noexcept          { return *menuBar; }
    juce::Component& getTopBarChild (const juce::String& name) const;
    juce::Value& getCurrentSlotValue() noexcept                  { return currentSlot; }
    double getProgress() const noexcept                          { return progress; }
    juce::ValueTree getRecents() const                           { return recents; }
    juce::ValueTree getVelocityCurves() const                    { return velocityCurves; }
    juce::ValueTree getRecorderState() const                     { return recorderState; }
    float getSidePanelWidth() const;

private:
    void valueChanged (juce::Value&) override;
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void buildLayout();
    void pollEngine();
    void followSlotWithPluginEditors (int slot);
    void clearTransferList();

    // Commands, recorder and exports.
    void installExportHandlers();
    void forwardTransferredFile (const juce::String& path);
    void reembedSelectedFiles();
    void recallSelectedSettings();
    void assignLastMovedParameter();
    void targetParameterUnderMouse();
    void deleteSelectedPreset();
    void showNamingOptions();
    void showNotice (juce::Component& target, const juce::String& text);
    juce::Component* findComponentUnderMouse() const;
    SamplerTransferTreeViewItem* getFirstSelectedTransfer() const;
    juce::String lastBubbleText, lastNoticeText;

    QLSamplerAudioProcessor& processor;
    // Before the children: their command buttons stop watching it as they go.
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    // The page's command keys (a key typed with Shift offered under its plain key as well).
    std::unique_ptr<QLCommandKeyListener> commandKeys;

    // Owned children, deleted in reverse order.
    std::unique_ptr<QLMasterFxView> masterFxView;
    std::unique_ptr<SamplerComponentHolder> layerHolder;
    std::unique_ptr<juce::BubbleMessageComponent> statusBubble, messageBubble;
    std::unique_ptr<QLSlotHolder> slotHolder;
    std::unique_ptr<SlotsSidePanelBackground> sidePanel;
    std::unique_ptr<SamplerLookAndFeel> lookAndFeel;
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> fonts;
    juce::Font titleFont;
    std::unique_ptr<QLInterfaceButton> sidePanelToggle, presetToggle;
    std::unique_ptr<MidiInputPicker> midiInputPicker;
    std::unique_ptr<QLVUMeterComponent> meterLeft, meterRight;
    std::unique_ptr<QLClipIndicator> clipIndicator;
    std::unique_ptr<QLMidiKeyboardComponent> keyboard;
    std::unique_ptr<QLRenderHand> renderHand, reaperHand;
    std::unique_ptr<QLSamplerRecButton> recButton;
    std::unique_ptr<QLYogaResizableLayoutBar> layoutBar;
    std::unique_ptr<QLInterfaceButton> pauseButton;
    std::unique_ptr<juce::TreeView> transferTree;
    std::unique_ptr<juce::TreeViewItem> transferRoot;
    std::unique_ptr<juce::ProgressBar> progressBar;
    std::unique_ptr<QLSamplerPresetsComponent> presetBrowser;
    std::unique_ptr<juce::Label> recordStateLabel, sampleRateLabel, controllerLabel, recordTimeLabel;
    std::unique_ptr<juce::Slider> masterGain;
    std::unique_ptr<QLMinimizeOver> minimiseOverlay;
    std::unique_ptr<juce::MenuBarComponent> menuBar;

    juce::Viewport layerViewport, slotViewport;
    juce::Value currentSlot, sampleRate, pauseState;

    // The flexbox tree: the root and the nodes the page changes later.
    QLFlexNode* rootNode = nullptr;
    QLFlexNode* sidePanelNode = nullptr;
    QLFlexNode* mainRowNode = nullptr;
    QLFlexNode* layoutBarNode = nullptr;
    QLFlexNode* presetNode = nullptr;

    struct Animators;
    std::unique_ptr<Animators> animators;

    juce::ValueTree recorderState, ferritePrefs, recents, velocityCurves;
    juce::ReferenceCountedObjectPtr<QLFerriteMenuLookAndFeel> menuLookAndFeel;
    double progress = 0.0;
    std::unique_ptr<QLProgressBarLF> progressLookAndFeel;
    juce::CachedValue<bool> drawPositionLines;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QLFerriteMainPage)
    JUCE_DECLARE_NON_COPYABLE (QLFerriteMainPage)
};
