/*
 * Paints a text editor's background as a cached pill over the toolbar colour; the path is kept
 * between paints, while the colour is read again each time.
 */
#include "widgets/lookandfeel/SearchBoxLookAndFeel.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"

SearchBoxLookAndFeel::SearchBoxLookAndFeel()
{
    // The lookup in the arguments runs before the colour is set, so the fallback is the inherited
    // highlight.
    setColour (juce::TextEditor::highlightColourId,
               QLCustomization::getInstance()->getCustomColour ("searchHilightColour", findColour (juce::TextEditor::highlightColourId)));
}

juce::Colour SearchBoxLookAndFeel::toolbarBackground()
{
    auto app = QLApplication::getInstance();
    return juce::Colour::fromString (app->colours.getProperty ("toolbarBGColor", "FF333333").toString());
}

void SearchBoxLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    // Only a new width rebuilds the pill: a change of height alone keeps the old shape.
    if (width != pillWidth)
    {
        pillWidth = width;
        pill.clear();
        pill.addRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 11.0f, 11.0f);
    }

    // The whole area is filled first, so the corners outside the pill show the toolbar's colour.
    g.fillAll (toolbarBackground());
    g.setColour (juce::Colours::white);
    g.fillPath (pill);
}
