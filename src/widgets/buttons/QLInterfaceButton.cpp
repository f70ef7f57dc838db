/*
 * Renders a vector shape into images for the button's states and hands them to JUCE's
 * DrawableButton. setStyle() stores the style and calls updateImages(), which sets the size, draws
 * the off image and, for a button that toggles on click, the on image, then wraps them in
 * drawables with different overlays. The constructor makes no images, so setStyle() has to be
 * called before an icon shows. A change of the toggling mode alone does not rebuild them.
 */
#include "widgets/buttons/QLInterfaceButton.h"

namespace
{
    std::unique_ptr<juce::DrawableImage> interfaceButtonDrawable (const juce::Image& image, juce::Colour overlay)
    {
        if (! image.isValid())
            return nullptr;
        auto d = std::make_unique<juce::DrawableImage> (image);
        // The overlay is painted through the image's alpha, so it darkens the shape and leaves the
        // clear area clear.
        d->setOverlayColour (overlay);
        return d;
    }

    // The dark overlay of the dimmed states.
    juce::Colour interfaceButtonDim (float alpha)
    {
        return juce::Colour (0xff000000).withAlpha (alpha);
    }
}

QLInterfaceButton::QLInterfaceButton (const juce::String& componentName, bool togglesOnClick)
    : QLButtonClickHook<juce::DrawableButton> (componentName, juce::DrawableButton::ImageFitted)
{
    if (togglesOnClick)
        setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    setTriggeredOnMouseDown (true);
    // Without the indent the images may use the whole button; the style's insets provide the
    // margin.
    setEdgeIndent (0);
}

juce::Image QLInterfaceButton::makeStateImage (const juce::Path& path, int width, int height,
                                               juce::Colour fill, juce::Colour stroke,
                                               int insetTop, int insetLeft, int insetBottom, int insetRight, int placement)
{
    return makeStateImage (path, width, height, fill, stroke,
                           juce::BorderSize<int> (insetTop, insetLeft, insetBottom, insetRight), juce::Justification (placement));
}

juce::Image QLInterfaceButton::makeStateImage (const juce::Path& path, int width, int height,
                                               juce::Colour fill, juce::Colour outline,
                                               juce::BorderSize<int> border, juce::Justification justification)
{
    // Gives an invalid image, unlike the valid, fully transparent one returned below when the
    // border takes up all the room.
    if (path.isEmpty() || width <= 0 || height <= 0)
        return {};

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);

    // A 24 x 20 image with 4 at the left and right and 2 at the top and bottom leaves 16 x 16 at
    // (4, 2).
    const juce::Rectangle<float> area ((float) border.getLeft(), (float) border.getTop(),
                                       (float) (width - (border.getLeft() + border.getRight())),
                                       (float) (height - (border.getTop() + border.getBottom())));
    // A border that reaches the size leaves no room: the shape scales to nothing.
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return image;

    const auto transform = path.getTransformToScaleToFit (area, true, justification);
    if (fill.getAlpha() != 0)
    {
        g.setColour (fill);
        g.fillPath (path, transform);
    }
    if (outline.getAlpha() != 0)
    {
        g.setColour (outline);
        // The transform is applied before stroking, so the line is 1 pixel wide at any scale of
        // the shape.
        g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt), transform);
    }
    return image;
}

void QLInterfaceButton::setStyle (const QLInterfaceButtonStyle& newStyle, bool tint)
{
    style = newStyle;
    tintToggled = tint;
    updateImages();
}

void QLInterfaceButton::setCommand (juce::ApplicationCommandManager* manager, int commandId)
{
    // JUCE expects a command button not to toggle itself, since the command's own state sets it.
    // updateImages() tests this flag, so a setStyle() after this call makes no on images.
    setClickingTogglesState (false);
    setCommandToTrigger (manager, commandId, true);
}

void QLInterfaceButton::updateImages()
{
    // Replaces any size set before the style was applied.
    setSize (style.width, style.height);

    const juce::Colour fill (style.fillColour), outline (style.outlineColour), toggledColour (style.toggledOnColour);
    const juce::BorderSize<int> border (style.insetTop, style.insetLeft, style.insetBottom, style.insetRight);
    const juce::Justification justification (style.placement);

    const auto off = makeStateImage (style.normalPath, style.width, style.height, fill, outline, border, justification);
    auto plainOff = interfaceButtonDrawable (off, {});
    auto tintedOff = interfaceButtonDrawable (off, interfaceButtonDim (0.4f));
    auto downOff = interfaceButtonDrawable (off, interfaceButtonDim (0.4f));

    std::unique_ptr<juce::DrawableImage> plainOn, tintedOn, downOn;

    if (getClickingTogglesState())
    {
        // An alpha of zero means no separate toggled colour, and an empty toggled path means the
        // normal shape serves again.
        const auto onColour = toggledColour.getAlpha() == 0 ? fill : toggledColour;
        const auto& onShape = style.toggledPath.isEmpty() ? style.normalPath : style.toggledPath;
        const auto on = makeStateImage (onShape, style.width, style.height, onColour, outline, border, justification);

        // Without the tint the on states stay in their true colours; with it they dim less
        // when the button has a toggled colour of its own.
        const auto onOverlay = tintToggled ? interfaceButtonDim (toggledColour.getAlpha() == 0 ? 0.4f : 0.2f)
                                           : juce::Colour();
        plainOn = interfaceButtonDrawable (on, {});
        tintedOn = interfaceButtonDrawable (on, onOverlay);
        downOn = interfaceButtonDrawable (on, onOverlay);
    }

    // The order is normal, over, down and disabled, then the same for on. When off, the icon is
    // dimmed by 0.4 at rest and when pressed, and shows its full colour under the pointer.
    // setImages() copies the drawables, so the local ones may go when this method ends.
    setImages (tintedOff.get(), plainOff.get(), downOff.get(), nullptr, tintedOn.get(), plainOn.get(), downOn.get(), nullptr);
}
