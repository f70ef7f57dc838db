/*
 * Keeps a list box in step with the model behind it. A row change goes to the model first and then
 * to the list, which has to be told because a ListBox does not watch its model. A double click
 * travels the other way, through rowOpened to openRowCallback, which is looked up at that moment
 * and so may be set after construction.
 */
#include "transfer/services/QLTransferViewer.h"

#include "app/services/QLApplication.h"

QLTransferViewer::QLTransferViewer()
{
    list.setModel (&model);
    model.rowOpened = [this] (const playerAttributes& sound)
    {
        if (openRowCallback)
            openRowCallback (sound);
    };
    list.setMultipleSelectionEnabled (true);
    list.setRowHeight (20);
    addAndMakeVisible (list);
    setColours (background, text, highlight);
}

QLTransferViewer::~QLTransferViewer()
{
    // The list lets go of the model before either member is destroyed.
    list.setModel (nullptr);
}

void QLTransferViewer::addTransfer (const juce::String& path)
{
    model.addPath (path);
    list.updateContent();
    list.repaint();
}

void QLTransferViewer::setUsed (int row, bool used)
{
    model.setUsed (used, row);
    list.repaintRow (row);
}

void QLTransferViewer::setColours (juce::Colour newBackground, juce::Colour newText, juce::Colour newHighlight)
{
    background = newBackground;
    text = newText;
    highlight = newHighlight;
    list.setColour (juce::ListBox::backgroundColourId, background);
    list.setColour (juce::ListBox::textColourId, text);
    model.setColours (text, highlight);
    repaint();
}

void QLTransferViewer::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

void QLTransferViewer::resized()
{
    list.setBounds (getLocalBounds());
}

void QLTransferViewer::refreshCurrentPath()
{
    currentPath = QLApplication::getInstance()->valuePrefs.getProperty ("xferPath").toString();
    repaint();
}
