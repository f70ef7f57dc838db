#pragma once

#include "QLJuce.h"

#include "app/preferences/QLValueTreePropertyChangeListener.h"

#include <boost/signals2.hpp>

#include <memory>

class QLFlexNode;
class QLInterfaceButton;
class QLVSTRackContentComponent;

/** The yellow bar that marks where a dragged row would land. */
class InsertPointHighlight : public juce::Component
{
public:
    void paint (juce::Graphics& g) override  { g.fillAll (juce::Colour (0xffffff00)); }
};

/**
    One slot of the rack: drag handle, editor button, monitor-only button, the plug-in name button
    (its menu chooses or removes the plug-in), bypass button and output format button. The row
    reads and writes its slot's state tree ("name", "bypassed", "monitoronly") and reports what
    the user does through the signals of the content component that contains it; it never calls
    the rack controller. Its slot is the component property "rackrow".
*/
class QLVSTRackRow : public juce::Component,
                     public juce::Button::Listener,
                     public juce::DragAndDropTarget,
                     public juce::DragAndDropContainer,
                     public QLValueTreePropertyChangeListener
{
public:
    static constexpr const char* noPlugIn = "NO PLUGIN";
    static constexpr juce::uint32 emptyColour = 0xff5f686d, filledColour = 0xff993939;

    QLVSTRackRow();
    ~QLVSTRackRow() override;

    void setState (const juce::ValueTree& slotState);
    const juce::ValueTree& getState() const noexcept  { return slotState; }
    void clear();
    void setPlugInName (const juce::String& text);
    void setBypassed (bool bypassed);
    int getSlot() const  { return (int) getProperties().getWithDefault ("rackrow", -1); }

    /** The text a plug-in name shows as: long names are cut after the word that crosses 25. */
    static juce::String shortenName (const juce::String& text);

    juce::TextButton& getEditorButton() noexcept        { return editorButton; }
    juce::TextButton& getNameButton() noexcept          { return nameButton; }
    juce::TextButton& getBypassButton() noexcept        { return bypassButton; }
    QLInterfaceButton& getMonitorButton() noexcept      { return *monitorButton; }
    QLInterfaceButton& getOutputFormatButton() noexcept { return *formatButton; }
    juce::DrawableButton* getDragHandle() const noexcept  { return dragHandle.get(); }
    InsertPointHighlight* getInsertHighlight() const noexcept  { return highlight.get(); }
    bool hasGlow() const noexcept                       { return glow != nullptr; }

    void resized() override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void buttonClicked (juce::Button* button) override;
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

private:
    QLVSTRackContentComponent* findContent() const;
    void showOutputFormatMenu();
    void showPlugInMenu();

    std::unique_ptr<juce::GlowEffect> glow;
    std::unique_ptr<InsertPointHighlight> highlight;
    std::unique_ptr<QLFlexNode> layout;
    std::unique_ptr<juce::DrawableButton> dragHandle;
    juce::TextButton editorButton { "Edit" }, nameButton { noPlugIn }, bypassButton { "Bypass" };
    std::unique_ptr<QLInterfaceButton> monitorButton, formatButton;
    boost::signals2::scoped_connection monitorConnection;
    juce::ValueTree slotState;

    JUCE_DECLARE_NON_COPYABLE (QLVSTRackRow)
};

/** The column of the 24 rows, 30 high and 5 apart, inside the rack's viewport. */
class QLVSTRackRowHolder : public juce::Component
{
public:
    QLVSTRackRowHolder();
    ~QLVSTRackRowHolder() override;

    void addRow (QLVSTRackRow* row);
    void resized() override;

private:
    std::unique_ptr<QLFlexNode> layout;
    bool laying = false;

    JUCE_DECLARE_NON_COPYABLE (QLVSTRackRowHolder)
};
