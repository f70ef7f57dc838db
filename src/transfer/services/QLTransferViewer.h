#pragma once

#include "QLJuce.h"

#include <functional>

/** The "Transfer History" tab: the files transferred in this session, newest first. A row
    picked goes to the row callback (the controller recalls the transferred file). Owned by the
    browser tabs of the main window. */
class QLTransferViewer : public juce::Component
{
public:
    QLTransferViewer() = default;

    void addTransfer (const juce::String& path);

    /** Re-reads the transfer folder (valuePrefs "xferPath") that new transfers go to. */
    void refreshCurrentPath();
    juce::String getCurrentPath() const  { return currentPath; }
    int getNumTransfers() const noexcept  { return transfers.size(); }

    void setColours (juce::Colour background, juce::Colour text, juce::Colour highlight);
    juce::Colour getBackgroundColour() const noexcept  { return background; }
    juce::Colour getTextColour() const noexcept        { return text; }
    juce::Colour getHighlightColour() const noexcept   { return highlight; }

    std::function<void (int row, const juce::String& path)> rowChosen;

    void paint (juce::Graphics&) override;

private:
    juce::StringArray transfers;
    juce::String currentPath;
    juce::Colour background { juce::Colours::black }, text { juce::Colours::white },
                 highlight { juce::Colours::red.withAlpha (0.5f) };

    JUCE_DECLARE_NON_COPYABLE (QLTransferViewer)
};
