#include "search/artworkdrop/QLArtworkDragAndDropHolder.h"
#include "foundation/formats/QLBoundedImages.h"

QLArtworkDragAndDropHolder::QLArtworkDragAndDropHolder (const juce::String& componentName)
    : juce::Component (componentName), imageView (componentName)
{
    imageView.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (imageView);
}

juce::Image QLArtworkDragAndDropHolder::getArtwork() const
{
    return imageView.getImage();
}

bool QLArtworkDragAndDropHolder::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (files.size() != 1)
        return false;
    // The extension of the file name only: a "." in a folder name does not count.
    const auto extension = juce::File::createFileWithoutCheckingPath (files[0]).getFileExtension();
    return extension.equalsIgnoreCase (".jpeg") || extension.equalsIgnoreCase (".jpg") || extension.equalsIgnoreCase (".png");
}

void QLArtworkDragAndDropHolder::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.size() != 1)
        return;
    imageView.setImage (loadBoundedImage (juce::File (files[0])));
    repaint();
}

void QLArtworkDragAndDropHolder::resized()
{
    imageView.setBounds (4, 4, juce::jmax (0, getWidth() - 8), juce::jmax (0, getHeight() - 8));
}

void QLArtworkDragAndDropHolder::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff000000));
    g.drawRoundedRectangle (juce::Rectangle<float> (2.0f, 2.0f, (float) juce::jmax (0, getWidth() - 4), (float) juce::jmax (0, getHeight() - 4)), 3.0f, 2.0f);
    if (! imageView.getImage().isValid())
        g.drawFittedText (TRANS ("Drop Artwork"), juce::Rectangle<int> (5, 5, juce::jmax (0, getWidth() - 10), juce::jmax (0, getHeight() - 10)),
                          juce::Justification::centred, 3);
}
