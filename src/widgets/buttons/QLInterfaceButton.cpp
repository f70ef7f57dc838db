#include "widgets/buttons/QLInterfaceButton.h"

namespace
{
    std::unique_ptr<juce::DrawableImage> interfaceButtonDrawable (const juce::Image& image, juce::Colour overlay)
    {
        if (! image.isValid())
            return nullptr;
        auto d = std::make_unique<juce::DrawableImage> (image);
        d->setOverlayColour (overlay);
        return d;
    }
}

QLInterfaceButton::QLInterfaceButton (const juce::String& componentName, bool togglesOnClick)
    : QLButtonClickHook<juce::DrawableButton> (componentName, juce::DrawableButton::ImageFitted)
{
    setClickingTogglesState (togglesOnClick);
    setTriggeredOnMouseDown (true);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

juce::Image QLInterfaceButton::makeStateImage (const juce::Path& path, int width, int height,
                                               juce::Colour fill, juce::Colour stroke,
                                               int insetTop, int insetLeft, int insetBottom, int insetRight, int placement)
{
    if (path.isEmpty() || width <= 0 || height <= 0)
        return {};

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);

    const juce::Rectangle<float> area ((float) insetLeft, (float) insetTop,
                                       (float) (width - insetLeft - insetRight), (float) (height - insetTop - insetBottom));
    if (area.isEmpty())
        return image;

    const auto transform = path.getTransformToScaleToFit (area, true, juce::Justification (placement));
    if (! fill.isTransparent())
    {
        g.setColour (fill);
        g.fillPath (path, transform);
    }
    if (! stroke.isTransparent())
    {
        g.setColour (stroke);
        g.strokePath (path, juce::PathStrokeType (1.0f), transform);
    }
    return image;
}

void QLInterfaceButton::setStyle (const QLInterfaceButtonStyle& newStyle, bool highlight)
{
    style = newStyle;
    highlighted = highlight;
    setSize (style.width, style.height);

    const juce::Colour outline (style.outlineColour);
    const juce::Colour toggledFill (style.toggledOnColour != 0 ? style.toggledOnColour : style.fillColour);
    const auto& toggledPath = style.toggledPath.isEmpty() ? style.normalPath : style.toggledPath;

    const auto normal = makeStateImage (style.normalPath, style.width, style.height, juce::Colour (style.fillColour), outline,
                                        style.insetTop, style.insetLeft, style.insetBottom, style.insetRight, style.placement);
    const auto toggled = makeStateImage (toggledPath, style.width, style.height, toggledFill, outline,
                                         style.insetTop, style.insetLeft, style.insetBottom, style.insetRight, style.placement);

    const auto dark = highlight ? juce::Colours::black.withAlpha (0.3f) : juce::Colours::transparentBlack;
    auto n = interfaceButtonDrawable (normal, {});
    auto t = interfaceButtonDrawable (toggled, {});
    auto tOver = interfaceButtonDrawable (toggled, dark);
    auto tDown = interfaceButtonDrawable (toggled, dark);
    setImages (n.get(), nullptr, nullptr, nullptr, t.get(), tOver.get(), tDown.get(), nullptr);
}
