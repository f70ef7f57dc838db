#pragma once

#include "QLJuce.h"

/** A small square into which the user drops one picture file (.png, .jpg, .jpeg); it shows the
    picture and hands it out on request (script alert windows read it back). Owned by the window
    that shows it. */
class QLArtworkDragAndDropHolder : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    explicit QLArtworkDragAndDropHolder (const juce::String& componentName);

    /** The picture last dropped; an invalid image when there is none. */
    juce::Image getArtwork() const;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    juce::ImageComponent imageView;

    JUCE_DECLARE_NON_COPYABLE (QLArtworkDragAndDropHolder)
};
