#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>
#include <functional>
#include <memory>

class QLCFDictionary;

/** Shows a record's picture on a button that covers the whole view and reports clicks on it
    with the record's picture hash (`artworkClicked`, also reachable as `clicked`). The view
    itself takes no clicks, only its button does; it fills itself with colour 0x2000030 of the
    current look-and-feel (black unless the owner changes it). Owned by the overview area. */
class QLArtworkView : public juce::Component,
                      public juce::Button::Listener
{
public:
    enum ColourIds
    {
        backgroundColourId = 0x2000030
    };

    QLArtworkView();

    ~QLArtworkView() override  { artworkButton->removeListener (this); }

    /** Takes the record's "hash" and "Picture" (an empty pointer clears the view) and redraws. */
    void setRecord (boost::shared_ptr<QLCFDictionary> record);

    /** Rebuilds the button's picture from the image. */
    void updateButtonImage();

    void resized() override;
    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;

    std::unique_ptr<juce::DrawableButton> artworkButton;
    juce::String hash;
    boost::shared_ptr<juce::MemoryBlock> pictureData;
    juce::Image image;
    boost::signals2::signal<void (juce::String)> clicked;
    boost::signals2::signal<void (juce::String)>& artworkClicked = clicked;

    boost::signals2::connection connectArtworkClicked (const std::function<void (juce::String)>& slot)
    {
        return clicked.connect (slot);
    }

private:
    JUCE_DECLARE_NON_COPYABLE (QLArtworkView)
};
