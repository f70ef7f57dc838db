#pragma once

#include "scripting/ui/controls/PopupButton.h"

/** The "colourpopup" widget: a popup whose options are colour strings, offered as swatches;
    a fully transparent option is the "REMOVE" swatch. Owned by its panel. */
class ColourPopupButton : public PopupButton
{
public:
    explicit ColourPopupButton (lua_State* L);

    /** One swatch of the menu. */
    class ColourItem : public juce::PopupMenu::CustomComponent
    {
    public:
        ColourItem (juce::Colour c, bool current);

        void getIdealSize (int& idealWidth, int& idealHeight) override;
        void paint (juce::Graphics& g) override;

        juce::Colour colour;
        bool isCurrent;
    };

protected:
    void buttonClicked (juce::Button*) override;
};
