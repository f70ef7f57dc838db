#pragma once

#include "QLJuce.h"
#include "platform/flex/QLFlexNode.h"

#include <memory>
#include <utility>
#include <vector>

class QLHelpButton;

/**
    The "Waveform" page of the preferences window: which parts of the waveform area show, the
    duration the "Zoom to Duration" command zooms to, and the longest stretch shown when a sound
    is first chosen. It edits the "ovPrefs" child of the application's extraPrefs tree, which the
    overview area follows; every control writes its preference as soon as it changes.

    `commands` (may be null) is the program's command manager, whose default key for "Zoom to
    Duration" the zoom help names. Made by the controller's page factory and owned by the
    preferences window's tab holder; message thread only.
*/
class QLWaveformPrefs : public juce::Component,
                        private juce::ComboBox::Listener
{
public:
    static constexpr int zoomToDurationCommand = 12436;

    explicit QLWaveformPrefs (juce::ApplicationCommandManager* commands = nullptr);
    ~QLWaveformPrefs() override;

    juce::ComboBox& getZoomCombo() noexcept         { return zoomCombo; }
    juce::ComboBox& getMaxDurationCombo() noexcept  { return maxDurationCombo; }
    /** The toggle whose text is `text` ("VIEW TIMELINE", ...), null when there is none. */
    juce::ToggleButton* findToggle (const juce::String& text);
    const juce::Label& getZoomHelp() const noexcept  { return zoomHelp; }
    QLHelpButton& getHelpButton() noexcept  { return *helpButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void comboBoxChanged (juce::ComboBox* box) override;
    void buildLayout();

    std::unique_ptr<QLFlexNode, void (*) (QLFlexNode*)> layoutRoot;
    std::unique_ptr<QLHelpButton> helpButton;
    juce::ToggleButton artworkToggle, timelineToggle, identToggle, trackLabelsToggle, markersToggle, extraControlsToggle,
        dragToggle;
    juce::Label extraHelp, zoomHelp, zoomLabel;
    juce::ComboBox zoomCombo;
    juce::Label maxDurationHelp, maxDurationLabel;
    juce::ComboBox maxDurationCombo;
    std::vector<float> zoomChoices;
    std::vector<std::pair<float, juce::String>> maxDurationChoices;
    juce::ValueTree ovPrefs;
    juce::Font titleFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLWaveformPrefs)
};
