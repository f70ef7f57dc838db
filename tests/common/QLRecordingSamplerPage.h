/*
 * Stands in for the real sampler page and turns the calls made on it into values and counts that a
 * test can read back. Setters keep the last value given, while repeated requests add to counters
 * that start at zero with each page. install() hands over the maker for this kind, so it has to
 * run before the page under test is made. Only hiding the progress display takes time, as it waits
 * for a JUCE timer.
 */
#pragma once

#include "sampler/pages/window/QLSamplerMainPage.h"

namespace qltest
{
    /** A sampler page that only records what the engine, the player, the controller and the
        main content ask of it, for the suites that do not build the real page. */
    class RecordingSamplerPage : public QLSamplerMainPage
    {
    public:
        void setStateTree (juce::ValueTree state) override
        {
            /* Copies of a ValueTree share one underlying tree, so later property changes show
               through stateTree, but paused keeps what pauseState said at this call. An invalid
               tree gives false. */
            stateTree = state;
            paused = state.isValid() && (bool) state.getProperty ("pauseState", false);
        }
        void visibilityChangedByWindow (bool visible) override  { shownByWindow = visible; }
        void setCurrentSlot (int slot) override                  { currentSlot = slot; }
        void setProgress (double value) override
        {
            progress = value;
            if (value >= 0.0)
            {
                progressShown = true;
                return;
            }
            /* Hiding comes 100 ms later on the message thread, so a test must let messages run to
               see it. With setProgress (-1.0) and then setProgress (0.3) inside that time, the
               callback finds 0.3 and leaves the display shown. The SafePointer covers a page
               deleted meanwhile. */
            juce::Component::SafePointer<RecordingSamplerPage> page (this);
            juce::Timer::callAfterDelay (100, [page]
            {
                if (page != nullptr && page->progress < 0.0)
                    page->progressShown = false;
            });
        }
        void showLayer (int slot) override                       { shownLayer = slot; }
        void refreshSlots() override                             { ++slotRefreshes; }
        void resetSlots (bool) override                          { ++slotResets; }
        void createLayerComponent (QLSynthesiser* slot) override { if (slot != nullptr) ++layerComponents; }
        void selectNewestRecording() override                    { ++newestRecordingSelections; }
        void saveBackupPatch() override                          { ++backupSaves; }
        void closeAllPluginEditors() override                    { ++editorCloses; }
        void moveFloatingEditors (juce::Point<int> delta) override { ++editorMoves; lastMove = delta; }
        void getSamplerState (juce::MemoryBlock&) override       {}
        juce::MemoryBlock getRecordedMidi() override             { return {}; }
        juce::MidiKeyboardState& getKeyboardState() override     { return keyboardState; }

        bool isPaused() const noexcept           { return paused; }
        bool isShownByWindow() const noexcept    { return shownByWindow; }
        bool isProgressShown() const noexcept    { return progressShown; }
        double getProgress() const noexcept      { return progress; }
        int getCurrentSlot() const noexcept      { return currentSlot; }
        int getShownLayer() const noexcept       { return shownLayer; }
        int getNumSlotRefreshes() const noexcept { return slotRefreshes; }
        int getNumLayerComponents() const noexcept { return layerComponents; }
        int getNumNewestRecordingSelections() const noexcept { return newestRecordingSelections; }
        juce::ValueTree getStateTree() const     { return stateTree; }

        /** Makes the engine's editor factory give pages of this kind. */
        static void install()
        {
            QLSamplerMainPage::setMaker ([] (QLSamplerAudioProcessor&) { return std::make_unique<RecordingSamplerPage>(); });
        }

        juce::ValueTree stateTree;
        juce::MidiKeyboardState keyboardState;
        bool paused = false, shownByWindow = false, progressShown = false;
        double progress = 0.0;
        /* A shownLayer of -1 tells that no layer was asked for yet; currentSlot starts at 0, the
           same as after setCurrentSlot (0). */
        int currentSlot = 0, shownLayer = -1, slotRefreshes = 0, slotResets = 0, layerComponents = 0,
            newestRecordingSelections = 0, backupSaves = 0, editorCloses = 0, editorMoves = 0;
        /* The latest delta, not a sum: moves by (3, 0) and (0, 4) leave editorMoves at 2 and this
           at (0, 4). */
        juce::Point<int> lastMove;
    };
}
