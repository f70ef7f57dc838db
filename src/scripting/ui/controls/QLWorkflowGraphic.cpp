/*
 * Wraps an icon button whose shape comes from a customisation path, forwards its clicks to Lua and
 * rebuilds its images whenever the component is resized.
 */
#include "scripting/ui/controls/QLWorkflowGraphic.h"

#include "app/branding/QLCustomization.h"

QLWorkflowGraphic::QLWorkflowGraphic (lua_State* L, const juce::String& identifier, const juce::String& pathName, juce::Colour fill)
    : clickListener (L)
{
    setWantsKeyboardFocus (false);
    // The component itself takes no clicks but its children still do; with false as the second
    // argument the button would go dead.
    setInterceptsMouseClicks (false, true);

    button = std::make_unique<QLInterfaceButton> (identifier, false);
    addAndMakeVisible (*button);

    QLInterfaceButtonStyle style;
    style.normalPath = QLCustomization::getInstance()->getPath (pathName);
    jassert (! style.normalPath.isEmpty());   // the customisation holds no such path: no shape
    style.toggledOnColour = 0;
    style.fillColour = fill.getARGB();
    style.outlineColour = 0;
    style.width = style.height = 25;
    style.placement = juce::Justification::centred;
    button->setStyle (style, false);

    clickConnection = button->clicked.connect ([this] (bool) { clickListener.call(); });
}

QLWorkflowGraphic::~QLWorkflowGraphic() = default;

void QLWorkflowGraphic::resized()
{
    const int side = juce::jmin (getWidth(), getHeight());
    // Bounds of 60 by 40 give a 40 by 40 icon, while the button still fills the whole area. With
    // an empty side the previous icon size stays.
    if (side > 0)
    {
        button->getStyle().width = side;
        button->getStyle().height = side;
        button->updateImages();
    }
    button->setBounds (getLocalBounds());
}
