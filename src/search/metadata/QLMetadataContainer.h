#pragma once

#include "QLJuce.h"
#include "search/metadata/QLMetadataCallbacks.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <memory>
#include <vector>

class EditLabel;
class QLCFDictionary;
class QLMetadataButton;
class SearchBubbleLabel;

/** The scrolling field list of the metadata panel: one row per field of the shown record, in the
    user's order (the field order, or the panel's own order kept in "sidePanelOrder"). By click
    mode a click on a row searches for its value, or opens the inline editor to search inside the
    field or to change its value; in edit mode Tab moves the editor along the editable rows. Rows
    are reordered by dragging. Owned by `QLMetadataView`; message thread only. */
class QLMetadataContainer : public juce::Viewport,
                            public juce::DragAndDropContainer,
                            public juce::DragAndDropTarget,
                            private juce::Label::Listener
{
public:
    enum Mode { searchMode = 0, clickMode = 1, editMode = 2 };

    explicit QLMetadataContainer (const QLMetadataCallbacks& callbacks);
    ~QLMetadataContainer() override;

    /** Rebuilds the rows; none or an empty record gives an empty list. */
    void setRecord (boost::shared_ptr<QLCFDictionary> record);
    const boost::shared_ptr<QLCFDictionary>& getRecord() const noexcept  { return record; }

    void setMode (int mode);
    int getMode() const noexcept  { return mode; }

    /** Shows every row, or hides the empty ones, and records the shown fields' order. */
    void showAll (bool show);
    void relayoutAnimated();
    void storeOrderAndAnimate();
    void updateContentSize();
    int totalHeight (int width);

    /** Opens the inline editor on the row; a null row does nothing. */
    void beginFieldEdit (QLMetadataButton* row);
    /** Posts the opening of the inline editor on the row at the index to the message loop; an
        index outside the rows when it runs does nothing. */
    void postFieldEdit (int index);
    /** The row at a display index, or null outside the rows. */
    QLMetadataButton* rowAtIndex (int index) const;
    /** Moves the inline editor to the row at the index, wrapping at both ends and skipping the
        system fields; the editor opens after the current event. */
    void beginEditAt (int index, bool forward);

    /** Stamps "triggerSave" so that the preferences are written. */
    void triggerSave();

    const std::vector<QLMetadataButton*>& getRows() const noexcept  { return rows; }
    juce::StringArray getOrderedKeys() const;
    EditLabel& getInlineEditor() noexcept  { return *inlineEditor; }
    SearchBubbleLabel& getFieldBubble() noexcept  { return *fieldBubble; }
    juce::Component& getContent() noexcept  { return content; }
    bool isDragMoving() const noexcept  { return dragMoved; }

    void rowClicked (QLMetadataButton* row);

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    void resized() override;
    void paint (juce::Graphics&) override {}

private:
    void labelTextChanged (juce::Label*) override;
    void placeRows (bool animated, int milliseconds);
    bool isSystemField (const juce::String& field);
    QLMetadataButton* rowAt (juce::Point<int> contentPosition) const;
    int indexOfRow (const QLMetadataButton* row) const;

    QLMetadataCallbacks callbacks;
    boost::shared_ptr<QLCFDictionary> record;
    juce::StringArray orderedKeys;
    juce::Component content;
    std::vector<std::unique_ptr<QLMetadataButton>> ownedRows;
    std::vector<QLMetadataButton*> rows;
    std::vector<boost::signals2::scoped_connection> rowConnections;
    juce::ComponentAnimator animator;
    std::unique_ptr<EditLabel> inlineEditor;
    boost::signals2::scoped_connection editorClosed;
    std::unique_ptr<SearchBubbleLabel> fieldBubble;
    int mode = clickMode;
    bool dragMoved = false;
    int lastDragY = 0;

    JUCE_DECLARE_NON_COPYABLE (QLMetadataContainer)
};
