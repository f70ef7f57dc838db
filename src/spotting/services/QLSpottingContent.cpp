#include "spotting/services/QLSpottingContent.h"

#include "spotting/services/QLTreeBase.h"

namespace
{
    /** One node of the spot tree in the view: its children are the node's children. */
    class SpotTreeRowItem : public juce::TreeViewItem
    {
    public:
        explicit SpotTreeRowItem (juce::ValueTree shown) : node (std::move (shown))
        {
            for (const auto& child : node)
                addSubItem (new SpotTreeRowItem (child));
        }

        bool mightContainSubItems() override  { return node.getNumChildren() > 0; }
        juce::String getUniqueName() const override  { return node.getProperty ("name", node.getType().toString()).toString(); }

        void paintItem (juce::Graphics& g, int width, int height) override
        {
            g.setColour (juce::Colours::black);
            g.drawText (getUniqueName(), 4, 0, width - 4, height, juce::Justification::centredLeft, true);
        }

    private:
        juce::ValueTree node;
    };
}

QLSpottingContent::QLSpottingContent (std::shared_ptr<QLTreeBase> spotRoot, const juce::ValueTree& colourTree,
                                      const juce::ValueTree& prefs)
    : root (std::move (spotRoot)), colours (colourTree), hqprefs (prefs)
{
    if (root != nullptr)
        rootItem = std::make_unique<SpotTreeRowItem> (root->getNode());

    tree.setRootItem (rootItem.get());
    tree.setRootItemVisible (false);
    addAndMakeVisible (tree);
}

QLSpottingContent::~QLSpottingContent()
{
    tree.setRootItem (nullptr);
}

bool QLSpottingContent::restoreState (const juce::String& xmlText)
{
    const auto xml = juce::parseXML (xmlText);

    if (xml == nullptr)
        return false;

    tree.restoreOpennessState (*xml, true);
    return true;
}

juce::String QLSpottingContent::saveState() const
{
    const auto xml = tree.getOpennessState (true);
    return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine()) : juce::String();
}

void QLSpottingContent::resized()
{
    tree.setBounds (getLocalBounds());
}
