#pragma once

#include "QLJuce.h"

#include "sampler/pages/treeitems/QLGenericTreeItem.h"

#include <boost/function.hpp>

/**
    One row of the rack's preset tree: a folder (type "1") or a preset (type "0"). Painting shows
    the folder icon or the autoload heart; a right click offers loading and the autoload; folders
    take dropped presets and preset files. Every change is a change of the tree, which the preset
    database stores through its own listener.
*/
class QLVSTTreeItem : public QLGenericTreeItem<QLVSTTreeItem>
{
public:
    static const juce::Identifier folderType, presetType;

    QLVSTTreeItem (const juce::ValueTree& node, juce::UndoManager* undoManager);
    ~QLVSTTreeItem() override;

    bool isFolder() const  { return getNode().hasType (folderType); }

    /** The first node, depth first through the whole tree holding this item, that has "fave". */
    juce::ValueTree findAutoloadItem() const;
    void setRenameCallback (boost::function<void()> callback)  { renameCallback = std::move (callback); }

    /** Right-click menu results (1 load, 3 set to autoload, 4 disable any autoload). */
    void handleMenuResult (int result);

    int getItemHeight() const override  { return 20; }
    void paintItem (juce::Graphics& g, int width, int height) override;
    void itemClicked (const juce::MouseEvent& e) override;
    void itemDoubleClicked (const juce::MouseEvent& e) override;
    void itemSelectionChanged (bool isNowSelected) override;
    juce::var getDragSourceDescription() override  { return "pluginpreset"; }
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int insertIndex) override;
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails& details) override;
    void itemDropped (const juce::DragAndDropTarget::SourceDetails& details, int insertIndex) override;

    static bool isPresetFile (const juce::String& path);

private:
    struct Icons;
    boost::function<void()> renameCallback;
    juce::SharedResourcePointer<Icons> icons;

    JUCE_DECLARE_NON_COPYABLE (QLVSTTreeItem)
};
