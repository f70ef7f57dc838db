#pragma once

#include "QLJuce.h"
#include "sampler/pages/presetrows/QLSamplerPresetTag.h"

/**
    The cell of one tag column in a preset row: the preset's tag of that column (its "tags"
    object's property named after the column) as a QLSamplerPresetTag, none when the preset has
    no such tag. The tags stand side by side from the left, each as wide as its label. Follows
    the preset's "tags". Owned by its row; clicks go through it to the tags.
*/
class QLSamplerTagHolder : public juce::Component,
                           private juce::ValueTree::Listener
{
public:
    QLSamplerTagHolder (const juce::String& columnName, const juce::ValueTree& presetTree);
    ~QLSamplerTagHolder() override;

    const juce::String& getColumnName() const noexcept  { return columnName; }
    int getNumTags() const noexcept  { return tags.size(); }
    QLSamplerPresetTag* getTag (int index) const noexcept  { return tags[index]; }

    void resized() override;

private:
    void buildTags();
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree&) override  { jassertfalse; }

    juce::String columnName;
    juce::ValueTree presetTree;
    juce::OwnedArray<QLSamplerPresetTag> tags;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerTagHolder)
};
