/*
 * Supplies what the program's look-and-feels share: the default typeface, the creation of alert
 * boxes and the shading of button shapes. A customisation font goes either to JUCE by name or,
 * when loaded from a file, into the typeface held here, which getTypefaceForFont then hands out
 * for the default sans-serif font. For buttons, drawConnectedButtonBackground works out colour and
 * outline and passes them to drawButtonShape, which derived looks can also call with outlines of
 * their own.
 */
#include "widgets/lookandfeel/QLLookAndFeelBase.h"

#include "platform/displays/QLDialogPlacement.h"

// Passing null returns the default font to JUCE's own lookup.
void QLLookAndFeelBase::setDefaultTypeface (juce::Typeface::Ptr typeface)
{
    defaultTypeface = std::move (typeface);
    // Fonts resolve their typeface once and cache it by name; without this, text already drawn
    // in "<Sans-Serif>" would keep the old face.
    juce::Typeface::clearTypefaceCache();
}

juce::Typeface::Ptr QLLookAndFeelBase::getTypefaceForFont (const juce::Font& font)
{
    // Only fonts that use the default sans-serif placeholder get the held typeface; a font that
    // names a family goes on to JUCE.
    if (defaultTypeface != nullptr && font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        return defaultTypeface;
    return juce::LookAndFeel::getTypefaceForFont (font);
}

juce::AlertWindow* QLLookAndFeelBase::createAlertWindow (const juce::String& title, const juce::String& message,
                                                         const juce::String& button1, const juce::String& button2,
                                                         const juce::String& button3, juce::MessageBoxIconType iconType,
                                                         int numButtons, juce::Component* associatedComponent)
{
    auto* box = juce::LookAndFeel_V2::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons,
                                                         associatedComponent);
    // The box keeps the component it was given as a plain pointer: the window it opens from is
    // looked up only as it shows.
    QLDialogPlacement::keepWhereLaidOut (*box, associatedComponent == nullptr);
    return box;
}

// Returns false only when an "embed:" font cannot be loaded. An empty name leaves the fonts alone
// and counts as success, and a plain family name is passed on without checking that it is
// installed. It acts on the current default look-and-feel, so that has to be installed first.
bool QLLookAndFeelBase::applyCustomizationFont (const juce::String& fontName, const juce::File& resourcesFolder)
{
    if (fontName.isEmpty())
        return true;

    auto& current = juce::LookAndFeel::getDefaultLookAndFeel();
    if (! fontName.startsWith ("embed:"))
    {
        current.setDefaultSansSerifTypefaceName (fontName);
        juce::Typeface::clearTypefaceCache();
        return true;
    }

    // A name such as "embed:Foo.ttf" becomes the file Foo.ttf in the resources folder.
    const auto file = resourcesFolder.getChildFile (fontName.fromFirstOccurrenceOf ("embed:", false, false));
    juce::MemoryBlock bytes;
    juce::Typeface::Ptr typeface;
    if (file.existsAsFile() && file.loadFileAsData (bytes) && bytes.getSize() > 0)
        typeface = juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());

    // A missing, unreadable or empty file leaves the typeface null, so one test covers those cases
    // as well as data that yields no named font.
    if (typeface == nullptr || typeface->getName().isEmpty())
    {
        juce::Logger::writeToLog ("Customisation font not loaded: " + file.getFullPathName());
        return false;
    }

    // Only a look derived from this class has a place to hold a loaded typeface, hence the cast.
    if (auto* ours = dynamic_cast<QLLookAndFeelBase*> (&current))
        ours->setDefaultTypeface (typeface);
    return true;
}

juce::Colour QLLookAndFeelBase::shadeButtonColour (juce::Colour colour, bool hasKeyboardFocus, bool isMouseOver, bool isButtonDown)
{
    // A colour of saturation 0.5 becomes 0.65 with focus and 0.45 without. Pressed is tested
    // before hover, so a button held down under the mouse gets the stronger contrast.
    colour = colour.withMultipliedSaturation (hasKeyboardFocus ? 1.3f : 0.9f);
    if (isButtonDown)
        return colour.contrasting (0.2f);
    if (isMouseOver)
        return colour.contrasting (0.1f);
    return colour;
}

// The height is a divisor below and must not be 0. The gradient runs from y = 0 of the component,
// not from the top of the outline.
void QLLookAndFeelBase::drawButtonShape (juce::Graphics& g, const juce::Path& outline, juce::Colour baseColour,
                                         float height, float gradientEndY)
{
    const float alpha = baseColour.getFloatAlpha();
    const float brightness = baseColour.getBrightness();

    g.setGradientFill (juce::ColourGradient::vertical (baseColour.brighter (0.2f), 0.0f,
                                                       baseColour.darker (0.25f), gradientEndY));
    g.fillPath (outline);

    // The gloss fades with the square of the brightness: at 0.5 its alpha is a quarter of what
    // white would get. Shifted down a pixel and slightly flattened, it lies just inside the dark
    // outline drawn after it.
    g.setColour (juce::Colours::white.withAlpha (0.4f * alpha * brightness * brightness));
    g.strokePath (outline, juce::PathStrokeType (1.0f),
                  juce::AffineTransform::translation (0.0f, 1.0f).scaled (1.0f, (height - 1.6f) / height));

    g.setColour (juce::Colours::black.withAlpha (0.4f * alpha));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

void QLLookAndFeelBase::drawConnectedButtonBackground (juce::Graphics& g, juce::Button& button, juce::Colour backgroundColour,
                                                       bool isMouseOver, bool isButtonDown, float gradientEndY)
{
    const int width = button.getWidth(), height = button.getHeight();

    auto base = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                                .withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);
    if (isButtonDown)
        base = base.contrasting (0.2f);
    else if (isMouseOver)
        base = base.contrasting (0.1f);

    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();

    juce::Path outline;
    // The half-pixel inset puts the 1-pixel outline on whole pixels. A corner is round only if
    // neither side meeting there is connected: a button joined on its right keeps round left
    // corners and gets two square right ones, so a row of buttons looks like one piece.
    outline.addRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 4.0f, 4.0f,
                                 ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));
    drawButtonShape (g, outline, base, (float) height - 1.0f, gradientEndY);
}
