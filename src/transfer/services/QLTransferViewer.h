#pragma once

#include "QLJuce.h"

#include "transfer/services/QLTransferViewerModel.h"

#include <functional>

/** The "Transfer History" tab: the files transferred in this session, newest first, in a list
    ("transferLB") whose model is a QLTransferViewerModel. A row picked goes to the row callback
    (the controller recalls the transferred file); rows dragged out are turned into files by the
    main content, which marks them used. Owned by the browser tabs of the main window. */
class QLTransferViewer : public juce::Component
{
public:
    QLTransferViewer();
    ~QLTransferViewer() override;

    void addTransfer (const juce::String& path);

    /** Re-reads the transfer folder (valuePrefs "xferPath") that new transfers go to. */
    void refreshCurrentPath();
    juce::String getCurrentPath() const  { return currentPath; }
    int getNumTransfers() noexcept  { return model.getNumRows(); }

    /** The destination path of a row; empty past the end. */
    juce::String getPathAt (int row) const  { return model.getPathAt (row); }
    /** Marks a row used (or not); a row past the end does nothing. */
    void setUsed (int row, bool used);

    juce::ListBox& getListBox() noexcept  { return list; }
    QLTransferViewerModel& getModel() noexcept  { return model; }

    void setColours (juce::Colour background, juce::Colour text, juce::Colour highlight);
    juce::Colour getBackgroundColour() const noexcept  { return background; }
    juce::Colour getTextColour() const noexcept        { return text; }
    juce::Colour getHighlightColour() const noexcept   { return highlight; }

    /** Set by the main content to the controller's loader: called with the sound of a row the
        user double-clicks. */
    std::function<void (const playerAttributes&)> openRowCallback;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    QLTransferViewerModel model;
    juce::ListBox list { "transferLB", nullptr };
    juce::String currentPath;
    juce::Colour background { juce::Colours::black }, text { juce::Colours::white },
                 highlight { juce::Colours::red.withAlpha (0.5f) };

    JUCE_DECLARE_NON_COPYABLE (QLTransferViewer)
};
