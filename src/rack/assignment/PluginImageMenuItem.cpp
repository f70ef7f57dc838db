/*
 * Draws one menu row for a plug-in, either with picture and name or as a plain line of text. The
 * picture may arrive as encoded bytes, which getPicture turns into an image on its first call;
 * measuring and painting both call it before they read the picture member. The name's width and
 * glyphs are laid out in the constructor, so plain rows need no text layout while painting.
 */
#include "rack/assignment/PluginImageMenuItem.h"
#include "widgets/picturecodec/QLFreeImageCodec.h"

PluginImageMenuItem::PluginImageMenuItem (const juce::ValueTree& p, bool pictures, const juce::Image& image)
    : juce::PopupMenu::CustomComponent (true), plug (p), showPictures (pictures), picture (image)
{
    const auto name = plug.getProperty ("name").toString();
    nameGlyphs.addFittedText (juce::Font (15.0f), name, 0.0f, 0.0f, 250.0f, 20.0f, juce::Justification::centredLeft, 1);
    nameWidth = (int) std::ceil (juce::Font (15.0f).getStringWidthFloat (name));
}

PluginImageMenuItem::PluginImageMenuItem (const juce::ValueTree& p, bool pictures, const juce::MemoryBlock& encodedPicture)
    : PluginImageMenuItem (p, pictures, juce::Image())
{
    // An empty block has no data: the framework's copy would hand memcpy a null pointer.
    if (encodedPicture.getSize() > 0)
        encoded = encodedPicture;
}

const juce::Image& PluginImageMenuItem::getPicture()
{
    // The bytes are dropped after the first attempt, whether or not it gave an image, so a failed
    // decode is not repeated on each repaint.
    if (encoded.getSize() > 0)
    {
        picture = decodeImage (encoded.getData(), encoded.getSize());
        encoded.reset();
    }
    return picture;
}

void PluginImageMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    getPicture();
    if (showPictures)
    {
        idealWidth = 250;
        // The height follows the 100 pixel width the picture is drawn in: 400 by 300 gives 75, and
        // 400 by 800 would give 200 but is capped at 100.
        idealHeight = picture.isValid() && picture.getWidth() > 0
                          ? juce::jmin (100, (int) ((double) picture.getHeight() / picture.getWidth() * 100.0))
                          : 20;
    }
    else
    {
        idealWidth = nameWidth + 20;
        idealHeight = 20;
    }
}

void PluginImageMenuItem::paint (juce::Graphics& g)
{
    const int width = getWidth(), height = getHeight();

    getPicture();
    if (isItemHighlighted())
        g.fillAll (juce::Colour (0xffa7bac6));

    if (picture.isValid())
        g.drawImageWithin (picture, 0, 0, 100, height, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid);

    if (showPictures)
    {
        g.setColour (juce::Colours::black);
        g.setFont (15.0f);
        g.drawText (plug.getProperty ("name").toString(), 105, 0, width - 105, height, juce::Justification::topLeft, true);

        if (isItemHighlighted() && picture.isValid() && plug.getChildWithName ("entry").isValid())
        {
            g.setColour (juce::Colours::black.brighter (0.6f));
            g.setFont (10.0f);
            g.drawText (plug.getProperty ("manufacturer").toString(), 105, 15, width - 105, height - 15,
                        juce::Justification::topLeft, true);
        }

        g.setColour (juce::Colours::lightgrey.darker (0.1f));
        g.fillRect (0, height - 2, width, 2);
    }
    else
    {
        g.setColour (findColour (juce::PopupMenu::textColourId));
        const auto box = nameGlyphs.getBoundingBox (0, -1, true);
        // Subtracting the box's origin puts the visible text at x = 10 and centres it: a box 12
        // high in a row of 20 starts at y = 4.
        nameGlyphs.draw (g, juce::AffineTransform::translation (10.0f - box.getX(), ((float) height - box.getHeight()) * 0.5f - box.getY()));
    }
}
