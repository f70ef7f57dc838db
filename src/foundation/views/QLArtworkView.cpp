/*
 * Shows a record's picture on a button and reports the record's hash when that button is clicked.
 * setRecord() fills hash and image, and updateButtonImage() draws them onto the button. resized()
 * draws again, since a picture set while the view had no size was skipped.
 */
#include "widgets/services/QLArtworkView.h"
#include "foundation/values/QLCFDictionary.h"

void QLArtworkView::setRecord (boost::shared_ptr<QLCFDictionary> record)
{
    // Cleared first, so nothing of the previous record remains when the new one is null or has no
    // hash.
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
                pictureData = boost::shared_ptr<juce::MemoryBlock> (bytes.release());
                image = juce::ImageFileFormat::loadFrom (pictureData->getData(), pictureData->getSize());
            }
        }
    }

    updateButtonImage();
}

void QLArtworkView::updateButtonImage()
{
    if (artworkButton == nullptr || getWidth() == 0 || artworkButton->getWidth() == 0)
        return;

    juce::DrawableImage drawable;

    if (image.isValid())
    {
        // The canvas starts transparent, so the space beside a picture of other proportions stays
        // clear.
        juce::Image picture (juce::Image::ARGB, artworkButton->getWidth(), artworkButton->getHeight(), true);
        {
            juce::Graphics g (picture);
            g.drawImageWithin (image, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred);
        }
        drawable.setImage (picture);
    }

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
