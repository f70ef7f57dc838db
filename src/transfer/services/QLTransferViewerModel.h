#pragma once

#include "QLJuce.h"

#include "controller/services/playerAttributes.h"

#include <functional>

/**
    The rows of the transfer history's list ("transferLB"): the destination paths of the files
    transferred in this session, newest first, each with its used mark. Its drags are described
    as "transferViewerDrag", which the main content turns into an external drag of the files.
    Owned by QLTransferViewer; message thread only.
*/
class QLTransferViewerModel : public juce::ListBoxModel
{
public:
    QLTransferViewerModel() = default;

    /** Puts a path at the top (newest first). */
    void addPath (const juce::String& path);
    void clear();

    /** The destination path of the row; empty past the end. */
    juce::String getPathAt (int index) const;
    /** Marks the row used or unused; an index past the end does nothing. */
    void setUsed (bool used, int index);
    bool isUsed (int index) const;

    void setColours (juce::Colour text, juce::Colour highlight);

    /** The sound of a row the user opened: the file with its metadata as source type 2. */
    std::function<void (const playerAttributes&)> rowOpened;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    /** A row whose file exists and is no ".aaf" composition goes to rowOpened as a sound. */
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;
    juce::String getTooltipForRow (int row) override;

private:
    struct Row
    {
        juce::String path;
        bool used = false;
    };

    juce::Array<Row> rows;
    juce::Colour text { juce::Colours::white }, highlight { juce::Colours::red.withAlpha (0.5f) };

    JUCE_DECLARE_NON_COPYABLE (QLTransferViewerModel)
};
