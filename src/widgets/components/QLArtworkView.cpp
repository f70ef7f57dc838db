/*
 * Turns a record into a picture on a button and a click into a signal that carries the record's
 * hash. setRecord decodes the picture bytes into an image, and updateButtonImage renders that
 * image at the button's current size. Resizing the view renders again from the decoded image, so
 * the bytes are not decoded a second time.
 */
#include "widgets/components/QLArtworkView.h"
#include "widgets/picturecodec/QLFreeImageCodec.h"
#include "foundation/values/QLCFDictionary.h"

QLArtworkView::QLArtworkView()
    : artworkButton (std::make_unique<juce::DrawableButton> ("artworkButton", juce::DrawableButton::ImageRaw))
{
    artworkButton->setEdgeIndent (0);
    artworkButton->setWantsKeyboardFocus (false);
    addAndMakeVisible (*artworkButton);
    setInterceptsMouseClicks (false, true);
    // This goes to the shared default look-and-feel, so a different colour must be set after the
    // view is constructed.
    juce::LookAndFeel::getDefaultLookAndFeel().setColour (backgroundColourId, juce::Colours::black);
    artworkButton->addListener (this);
}

void QLArtworkView::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));
}

void QLArtworkView::setRecord (boost::shared_ptr<QLCFDictionary> record)
{
    // Cleared first, so a null record, or one without a usable picture, leaves no earlier picture
    // on the button.
    hash.clear();
    image = juce::Image();

    if (record != nullptr)
    {
        hash = record->getString ("hash");

        // The picture counts only with a hash: the hash is what a click reports.
        if (hash.isNotEmpty() && record->getValueType ("Picture") == QLCFDictionary::typeData)
        {
            if (auto bytes = record->getData ("Picture"))
            {
                // release() hands the block over to the shared pointer, which deletes it from then
                // on.
                pictureData = boost::shared_ptr<juce::MemoryBlock> (bytes.release());
                image = decodeImage (pictureData->getData(), pictureData->getSize());
            }
        }
    }

    updateButtonImage();
}

void QLArtworkView::updateButtonImage()
{
    // Before the first layout the button has no area to render into; resized() calls this again
    // once it has one.
    if (artworkButton == nullptr || artworkButton->getWidth() == 0 || artworkButton->getHeight() == 0)
        return;

    // A button-sized image even without a picture, so the button always has one to show.
    juce::Image picture (juce::Image::ARGB, artworkButton->getWidth(), artworkButton->getHeight(), true);
    if (image.isValid())
    {
        juce::Graphics g (picture);
        // The picture keeps its proportions: a 300 by 300 image in a 200 by 100 view is drawn 100
        // by 100, starting at x 50.
        g.drawImageWithin (image, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred);
    }
    juce::DrawableImage drawable;
    drawable.setImage (picture);

    // The button keeps its own copy of the drawable, so a local one is enough.
    artworkButton->setImages (&drawable);
    artworkButton->setName (hash);
}

void QLArtworkView::resized()
{
    if (artworkButton != nullptr)
        artworkButton->setBounds (getLocalBounds());

    updateButtonImage();
}

void QLArtworkView::buttonClicked (juce::Button*)
{
    clicked (hash);
}
