/*
 * Draws one row of a preset tree as columns of text taken from the bound node. The column layout
 * is found by climbing from the row's tree item, and texts and widths are both built from it in
 * the same order, so equal indexes belong together. Nothing is cached: each paint reads the node
 * and layout again. Without an item there is no layout and the row stays blank.
 */
#include "sampler/pages/services/QLSamplerPresetItemComponent.h"

#include "sampler/pages/services/QLPresetBrowserHooks.h"

QLSamplerPresetItemComponent::QLSamplerPresetItemComponent (const juce::ValueTree& boundNode, juce::UndoManager* undo,
                                                            juce::TreeViewItem* owner)
    : node (boundNode), undoManager (undo), item (owner)
{
    node.addListener (this);
}

QLSamplerPresetItemComponent::~QLSamplerPresetItemComponent()
{
    node.removeListener (this);
}

juce::ValueTree QLSamplerPresetItemComponent::getColumns() const
{
    // The layout lives on the root item only.
    for (auto* at = item; at != nullptr; at = at->getParentItem())
        if (auto* source = dynamic_cast<const QLPresetColumnSource*> (at))
            if (auto columns = source->getColumnLayout(); columns.isValid())
                return columns;
    return {};
}

juce::StringArray QLSamplerPresetItemComponent::getColumnTexts() const
{
    juce::StringArray texts;
    // Node type "0" is a preset, whose name is treated as a file name: "Deep.abc" shows as "Deep".
    // Other types show the name unchanged, dots included.
    const bool isPreset = node.getType().toString() == "0";

    for (const auto& column : getColumns())
    {
        const auto title = column["name"].toString();
        if (title == "Name")
            texts.add (isPreset ? juce::File::createFileWithoutCheckingPath (node["name"].toString()).getFileNameWithoutExtension()
                                : node["name"].toString());
        else
            texts.add (node["tags"][juce::Identifier (title.isNotEmpty() ? title : juce::String ("_"))].toString());
    }

    return texts;
}

juce::Array<int> QLSamplerPresetItemComponent::getColumnWidths() const
{
    juce::Array<int> widths;
    for (const auto& column : getColumns())
        widths.add ((int) column["width"]);
    return widths;
}

void QLSamplerPresetItemComponent::clearCategory()
{
    if (auto* panel = findParentComponentOfClass<QLPresetTagReceiver>())
    {
        auto* edit = new juce::DynamicObject();
        edit->setProperty ("Category", juce::var());
        // The var takes over the reference-counted object, so it needs no delete.
        panel->applyTagsToSelection (juce::var (edit));
    }
}

void QLSamplerPresetItemComponent::paint (juce::Graphics& g)
{
    const auto texts = getColumnTexts();
    const auto widths = getColumnWidths();
    const bool isFolder = node.getType().toString() == "1";

    g.setFont (12.0f);
    g.setColour (isFolder ? juce::Colour (0xffe8e8e8) : juce::Colour (0xffd3d3d3));

    // The row starts at the item's indent; the first column loses that much of its width.
    int x = 0;
    const int indent = item != nullptr ? item->getItemPosition (false).getX() : 0;

    for (int i = 0; i < texts.size(); ++i)
    {
        // With widths 200 and 80 and an indent of 32, the first column gets 168 pixels and the
        // second starts at x 168, which is 200 in the tree. Columns thus line up across rows of
        // different depth.
        const int width = widths[i] - (i == 0 ? indent : 0);
        g.drawText (texts[i], x + 2, 0, juce::jmax (0, width - 4), getHeight(), juce::Justification::centredLeft, true);
        // An indent wider than the first column makes the width negative; counting it as 0 keeps
        // the next column from starting left of the row.
        x += juce::jmax (0, width);
    }
}
