#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>
#include <memory>

class QLCFDictionary;

/** Shows a record's picture on a button that covers the whole view and reports clicks on it
    with the record's picture hash. */
class QLArtworkView : public juce::Component,
                      public juce::Button::Listener
{
public:
    QLArtworkView()
        : artworkButton (std::make_unique<juce::DrawableButton> ("artworkButton", juce::DrawableButton::ImageStretched))
    {
        addAndMakeVisible (*artworkButton);
        artworkButton->addListener (this);
    }

    ~QLArtworkView() override  { artworkButton->removeListener (this); }

    /** Takes the record's "hash" and "Picture" (an empty pointer clears the view) and redraws. */
    void setRecord (boost::shared_ptr<QLCFDictionary> record);

    /** Rebuilds the button's picture from the image. */
    void updateButtonImage();

    void resized() override;
    void buttonClicked (juce::Button*) override;

    std::unique_ptr<juce::DrawableButton> artworkButton;
    juce::String hash;
    boost::shared_ptr<juce::MemoryBlock> pictureData;
    juce::Image image;
    boost::signals2::signal<void (juce::String)> clicked;

private:
    JUCE_DECLARE_NON_COPYABLE (QLArtworkView)
};
