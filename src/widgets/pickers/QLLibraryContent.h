#pragma once

#include "QLJuce.h"

#include <memory>

class QLLibraryModel;

/**
    The content of QLLibraryWeighting: the list "LibraryListBox" of library names in weighting
    order, reordered by dragging a row (the list is already in its final order when the drag
    ends), "Alpha Sort" (ignoring case), "Import List" and "Export List" (names separated by
    carriage returns, UTF-8), with OK (ends the window's modal loop with 1) and Cancel (0).
    Every edit changes the shared list in place. Owned by its window.
*/
class QLLibraryContent : public juce::Component,
                         public juce::DragAndDropContainer,
                         public juce::DragAndDropTarget,
                         private juce::Button::Listener
{
public:
    explicit QLLibraryContent (std::shared_ptr<juce::StringArray> libraries);
    ~QLLibraryContent() override;

    /** Asks for a file and writes the order to it (extension "txt"). The file is written beside
        the target and moved over it, so a failure keeps the old file and shows "Write Error". */
    void exportList();
    /** Asks for a file and reorders the shared list by readLibraryOrder; a file that gives no
        order leaves it as it was. */
    void importList();

    /** The order a library order file gives the current names: the names it lists (one a line,
        CR, LF or CR LF; matched ignoring case, each placed once under its stored name; a name
        that matches none is logged as "Library Not Found:" and the name), then the current names
        it does not list, in their order. Empty when the file is empty, missing, not a regular
        file or larger than maxOrderFileBytes (which is logged). */
    static juce::StringArray readLibraryOrder (const juce::File& source, const juce::StringArray& current);

    /** Far above any list of library names, which an export writes at a few dozen bytes each. */
    static constexpr juce::int64 maxOrderFileBytes = 1024 * 1024;
    /** Sorts the shared list ignoring case. */
    void alphaSort();

    juce::ListBox& getListBox() noexcept  { return *listBox; }
    juce::TextButton& getButton (const juce::String& name);

    void resized() override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override  {}

private:
    void buttonClicked (juce::Button*) override;

    int dragRow = -1;
    std::shared_ptr<juce::StringArray> libraries;
    std::unique_ptr<QLLibraryModel> model;
    std::unique_ptr<juce::ListBox> listBox;
    juce::TextButton okButton { "OK" }, cancelButton { "Cancel" }, alphaSortButton { "Alpha Sort" },
                     importButton { "Import List" }, exportButton { "Export List" };

    JUCE_DECLARE_NON_COPYABLE (QLLibraryContent)
};
