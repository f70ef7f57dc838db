#include "transfer/services/QLTransferViewer.h"

#include "app/services/QLApplication.h"

void QLTransferViewer::addTransfer (const juce::String& path)
{
    transfers.insert (0, path);
    repaint();
}

void QLTransferViewer::setColours (juce::Colour newBackground, juce::Colour newText, juce::Colour newHighlight)
{
    background = newBackground;
    text = newText;
    highlight = newHighlight;
    repaint();
}

void QLTransferViewer::paint (juce::Graphics& g)
{
    g.fillAll (background);
    g.setColour (text);
    g.setFont (13.0f);

    for (int i = 0; i < transfers.size(); ++i)
        g.drawText (transfers[i], 6, 4 + i * 20, getWidth() - 12, 18, juce::Justification::centredLeft, true);
}

void QLTransferViewer::refreshCurrentPath()
{
    currentPath = QLApplication::getInstance()->valuePrefs.getProperty ("xferPath").toString();
    repaint();
}
