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

    /** Copies the style, takes its size and rebuilds the drawables; with highlight on, the
        toggled state's hover and pressed looks are darkened by a black overlay. */
    void setStyle (const QLInterfaceButtonStyle& style, bool highlight);
    const QLInterfaceButtonStyle& getStyle() const noexcept  { return style; }
    /** Changes the style in place (the size and icons follow with updateImages). */
    QLInterfaceButtonStyle& getStyle() noexcept              { return style; }
    /** Rebuilds the drawables from the current style, keeping the highlight choice. */
    void updateImages()  { setStyle (QLInterfaceButtonStyle (style), highlighted); }

    /** A cleared ARGB image of width x height with the path scaled to fit inside the inset
        (proportions kept) and placed by the placement flags, filled and then stroked with a 1-pixel
        line, each unless its colour is transparent. A null image for an empty path. */
    static juce::Image makeStateImage (const juce::Path& path, int width, int height,
                                       juce::Colour fill, juce::Colour stroke,
                                       int insetTop, int insetLeft, int insetBottom, int insetRight, int placement);

    boost::signals2::signal<void (bool)> clicked;

protected:
    void buttonWasClicked() override  { clicked (getToggleState()); }

private:
    QLInterfaceButtonStyle style;
    bool highlighted = false;

    JUCE_DECLARE_NON_COPYABLE (QLInterfaceButton)
};
