#include "sampler/pages/services/QLSamplerMainPage.h"

QLSamplerMainPage::QLSamplerMainPage()
{
    setSize (1200, 800);
}

QLSamplerMainPage::~QLSamplerMainPage()
{
    stateTree.removeListener (this);
}

void QLSamplerMainPage::setStateTree (juce::ValueTree state)
{
    stateTree.removeListener (this);
    stateTree = state;
    stateTree.addListener (this);
    paused = stateTree.isValid() && (bool) stateTree.getProperty ("pauseState", false);
}

void QLSamplerMainPage::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == stateTree && property == juce::Identifier ("pauseState"))
        paused = (bool) stateTree.getProperty ("pauseState", false);
}

void QLSamplerMainPage::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1f26));
}
