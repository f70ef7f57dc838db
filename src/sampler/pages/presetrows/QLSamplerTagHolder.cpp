/*
 * Keeps a cell's tag component in step with the preset's "tags" property: buildTags() replaces it
 * at construction and after each change, and resized() then places it.
 */
#include "sampler/pages/presetrows/QLSamplerTagHolder.h"

QLSamplerTagHolder::QLSamplerTagHolder (const juce::String& column, const juce::ValueTree& preset)
    : columnName (column), presetTree (preset)
{
    setInterceptsMouseClicks (false, true);
    presetTree.addListener (this);
    buildTags();
}

QLSamplerTagHolder::~QLSamplerTagHolder()
{
    presetTree.removeListener (this);
}

void QLSamplerTagHolder::buildTags()
{
    removeAllChildren();
    // Deletes the old components, so a pointer from getTag() does not survive a change of "tags".
    tags.clear();

    const auto all = presetTree["tags"];
    if (! all.isVoid() && columnName.isNotEmpty())
    {
        const auto value = all[juce::Identifier (columnName)];
        // A missing property reads as void and gives no tag; an empty string is not void and still
        // gives one.
        if (! value.isVoid())
            addAndMakeVisible (tags.add (new QLSamplerPresetTag (presetTree, columnName, value.toString())));
    }
    resized();
}

void QLSamplerTagHolder::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == presetTree && property == juce::Identifier ("tags"))
        buildTags();
}

void QLSamplerTagHolder::resized()
{
    // During construction the cell has no height yet; the row's setBounds() brings the layout back
    // here.
    if (getHeight() == 0)
        return;

    int x = 0;
    for (auto* tag : tags)
    {
        const int width = tag->getLabelWidth();
        tag->setBounds (x, 0, width, getHeight());
        x += width;
    }
}
