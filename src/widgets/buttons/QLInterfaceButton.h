#pragma once

#include "widgets/buttons/QLButtonClickHook.h"
#include "widgets/buttons/QLInterfaceButtonStyle.h"

#include <boost/signals2.hpp>

/** The program's icon button drawn from vector paths (toolbar, panels, help icons): fires on
    mouse-down, takes no keyboard focus and reports each click through `clicked` with its toggle
    state. Its look comes from a QLInterfaceButtonStyle. A button bound to a command follows the
    command's ticked flag. Owned by the panel that shows it. */
class QLInterfaceButton : public QLButtonClickHook<juce::DrawableButton>
{
public:
    /** togglesOnClick false gives a push button. */
    QLInterfaceButton (const juce::String& componentName, bool togglesOnClick);

    /** Copies the style (paths, colours, size, border, placement) and the tint flag, then
        rebuilds the state images. With `tintToggled` the on states are dimmed too: by 20 % black
        when the style has a toggled colour of its own, by 40 % when it has not. */
    void setStyle (const QLInterfaceButtonStyle& style, bool tintToggled);
    const QLInterfaceButtonStyle& getStyle() const noexcept  { return style; }
    /** Changes the style in place (the size and icons follow with updateImages). */
    QLInterfaceButtonStyle& getStyle() noexcept              { return style; }
    bool getTintToggled() const noexcept                     { return tintToggled; }

    /** Rebuilds every state image from the current style: at rest and pressed the icon is dimmed
        by 40 % black, under the mouse it shows its true colours; the on images exist only while
        the button toggles on click. Resizes the button to the style's size. */
    void updateImages();

    /** Binds the button to a command (clicks invoke it, the tooltip names it and its key) and
        stops it toggling by itself: it then follows the command's ticked flag. */
    void setCommand (juce::ApplicationCommandManager* manager, int commandId);

    /** A cleared ARGB image of width x height with the path scaled to fit inside the inset
        (proportions kept) and placed by the placement flags, filled and then stroked with a 1-pixel
        line, each unless its colour is transparent. A null image for an empty path. */
    static juce::Image makeStateImage (const juce::Path& path, int width, int height,
                                       juce::Colour fill, juce::Colour stroke,
                                       int insetTop, int insetLeft, int insetBottom, int insetRight, int placement);
    /** The same, with the border as a juce::BorderSize (top, left, bottom, right). */
    static juce::Image makeStateImage (const juce::Path& path, int width, int height,
                                       juce::Colour fill, juce::Colour outline,
                                       juce::BorderSize<int> border, juce::Justification justification);

    boost::signals2::signal<void (bool)> clicked;

protected:
    void buttonWasClicked() override  { clicked (getToggleState()); }

private:
    QLInterfaceButtonStyle style;
    bool tintToggled = false;

    JUCE_DECLARE_NON_COPYABLE (QLInterfaceButton)
};
