#include "rack/assignment/QLPluginTagHolder.h"

#include "rack/assignment/QLPlugInTag.h"

QLPluginTagHolder::QLPluginTagHolder (const juce::ValueTree& e, juce::UndoManager* undo)
    : entry (e), undoManager (undo)
{
    setInterceptsMouseClicks (false, true);
    entry.addListener (this);
    makePills();
}

QLPluginTagHolder::~QLPluginTagHolder()
{
    entry.removeListener (this);
}

void QLPluginTagHolder::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == entry && property == juce::Identifier ("tags"))
        makePills();
}

void QLPluginTagHolder::makePills()
{
    pills.clear();
    for (auto& tag : juce::StringArray::fromTokens (entry.getProperty ("tags").toString(), ",", ""))
        if (tag.isNotEmpty())
            addAndMakeVisible (pills.add (new QLPlugInTag (entry, tag, undoManager)));
    resized();
}

void QLPluginTagHolder::resized()
{
    int x = 0;
    for (auto* pill : pills)
    {
        const int width = pill->getTextWidth() + 10;
        pill->setBounds (x, 0, width, getHeight());
        x += width;
    }
}
