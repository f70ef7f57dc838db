/*
 * Places four shape buttons and a rotary knob at fixed positions in a column and turns user
 * changes into calls of the matching callbacks. The words beside the controls are not part of
 * them: paint draws them from getCaptions, which reads toggle states and visibility afresh, so a
 * change of either must be followed by a repaint. State pushed in by showRange and
 * showRandomDirection is set silently and so is not echoed to the callbacks. The duration takes a
 * longer path: a click opens a prompt in a call-out box, and the entered value arrives later
 * through a lambda that may outlive this component.
 */
#include "sampler/panels/sound/QLVSEControls.h"

#include "app/branding/QLCustomization.h"
#include "sampler/pages/look/TextLookAndFeel.h"
#include "sampler/panels/prompt/QLDurationPrompt.h"
#include "sampler/panels/sound/VSEPitchRangeSlider.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLFreeType.h"
#include "widgets/freetype/QLProgramFonts.h"

namespace
{
// Returns a copy the caller may transform. An unknown shape stops a debug build only; a release
// build carries on with an empty path.
juce::Path controlsShape (const juce::String& name)
{
    auto shape = QLCustomization::getInstance()->getPath (name);
    jassert (! shape.isEmpty());   // the customisation lacks the shape
    return shape;
}

// Buttons whose shape does not change with their state pass the same path twice. The inset applies
// to all four sides, so an inset of 6 leaves 8 of the 20 pixels of height for the shape.
void styleControlsButton (QLInterfaceButton& button, const juce::Path& normal, const juce::Path& on,
                          int width, int inset)
{
    QLInterfaceButtonStyle style;
    style.normalPath = normal;
    style.toggledPath = on;
    style.toggledOnColour = QLVSEControls::cyanColour;
    style.fillColour = 0xffffffff;
    style.outlineColour = 0;
    style.width = width;
    style.height = 20;
    style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = inset;
    style.placement = juce::Justification::centredLeft;
    button.setStyle (style, true);
}
}

QLVSEControls::QLVSEControls()
{
    auto freeType = QLFreeType::getInstance();
    jassert (freeType != nullptr);
    fontRegistry = freeType.get();
    // A face already listed is skipped, so registering again is harmless.
    const bool registered = QLProgramFonts::registerTinyFont();
    jassert (registered);
    // Only the assertion reads the flag, so without this a release build would warn about an
    // unused variable.
    juce::ignoreUnused (registered);
    font = new FTFont (QLProgramFonts::tinyFamily, QLProgramFonts::tinyStyle, 9);

    auto makeButton = [this] (const char* name, bool toggles, const juce::String& tooltip)
    {
        auto button = std::make_unique<QLInterfaceButton> (name, toggles);
        addAndMakeVisible (*button);
        // The English text is the key of the translation lookup, so rewording a tooltip also needs
        // its translation entry changed.
        button->setTooltip (juce::translate (tooltip));
        if (toggles)
            button->setToggleState (false, juce::dontSendNotification);
        return button;
    };

    durationButton = makeButton ("duration", false, "Set the timeline duration for this TSE");
    const auto clock = controlsShape ("clock");
    styleControlsButton (*durationButton, clock, clock, 80, 3);
    durationButton->clicked.connect ([this] (bool) { promptForDuration(); });

    loopButton = makeButton ("loop", true, "Toggle whether to loop the timeline if the voice is still playing");
    const auto loop = controlsShape ("loop");
    styleControlsButton (*loopButton, loop, loop, 80, 6);
    loopButton->clicked.connect ([this] (bool on)
    {
        if (onLoopChanged)
            onLoopChanged (on);
        // The caption's text and colour depend on the toggle, and this component paints them, not
        // the button.
        repaint();
    });

    releaseButton = makeButton ("release", true, "Toggle whether the envelope time starts from note on or note off.");
    const auto arrow = controlsShape ("arrowalt");
    const auto arrowBounds = arrow.getBounds();
    auto turned = arrow;
    // Half a turn about half the width and height, which is the centre for a shape whose bounds
    // start at the origin: a 10 by 6 arrow turns about 5, 3 and stays in the same box, pointing
    // the other way.
    turned.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi,
                                                            arrowBounds.getWidth() / 2.0f, arrowBounds.getHeight() / 2.0f));
    styleControlsButton (*releaseButton, arrow, turned, 80, 3);
    releaseButton->clicked.connect ([this] (bool on)
    {
        if (onReleaseChanged)
            onReleaseChanged (on);
        repaint();
    });

    randomDirectionButton = makeButton ("rnddir", true, "Toggle whether each voice randomly flips the direction.");
    styleControlsButton (*randomDirectionButton, controlsShape ("normaldirectionsingle"), controlsShape ("randomdirection"), 20, 3);
    randomDirectionButton->clicked.connect ([this] (bool on)
    {
        if (onRandomDirectionChanged)
            onRandomDirectionChanged (on);
        repaint();
    });

    rangeSlider = std::make_unique<VSEPitchRangeSlider>();
    rangeSlider->setName ("range");
    rangeSlider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    rangeSlider->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    rangeSlider->setLookAndFeel (&TextLookAndFeel::getInstance());
    addAndMakeVisible (*rangeSlider);
    rangeSlider->addListener (this);
}

// The callbacks go first, so nothing set off while the controls are torn down can reach the
// holder. The listener and the shared look-and-feel are detached while the knob still exists.
QLVSEControls::~QLVSEControls()
{
    onLoopChanged = nullptr;
    onReleaseChanged = nullptr;
    onRandomDirectionChanged = nullptr;
    onDurationChanged = nullptr;
    onRangeChanged = nullptr;
    // Released here, ahead of fontRegistry, which is let go only when the members are destroyed
    // after this body.
    font = nullptr;
    rangeSlider->removeListener (this);
    rangeSlider->setLookAndFeel (nullptr);
    rangeSlider.reset();
    durationButton.reset();
    randomDirectionButton.reset();
    releaseButton.reset();
    loopButton.reset();
}

void QLVSEControls::showRange (int value, int minimum, int maximum)
{
    // Since -1 means hidden, it can never be shown as a value, even when the range would include
    // it.
    if (value == -1)
    {
        rangeSlider->setVisible (false);
    }
    else
    {
        // The range must come before the value, because the slider clamps to its current range:
        // going from 0..12 to 0..48 with value 24, the other order would leave 12.
        rangeSlider->setRange (minimum, maximum, 1.0);
        rangeSlider->setValue (value, juce::dontSendNotification);
        rangeSlider->setVisible (true);
    }
    repaint();
}

void QLVSEControls::showRandomDirection (bool state, bool visible)
{
    randomDirectionButton->setToggleState (state, juce::dontSendNotification);
    randomDirectionButton->setVisible (visible);
    repaint();
}

// Returns at once, with the box still open. The duration field is only read here; an entered value
// goes to onDurationChanged and is not stored.
void QLVSEControls::promptForDuration()
{
    auto prompt = std::make_unique<QLDurationPrompt>();
    if (auto* editor = prompt->getEditor())
        editor->setText (juce::String (duration), true);
    // The call-out box takes its size from its content, so the prompt needs one before the launch.
    prompt->setSize (250, 90);

    // The box can stay open after these controls are deleted, so the lambda holds a weak reference
    // instead of this.
    juce::WeakReference<QLVSEControls> self (this);
    auto* promptPointer = prompt.get();
    prompt->onDurationEntered = [self, promptPointer] (float seconds)
    {
        // Dismissing only posts a message, so the prompt and this lambda survive the lines below.
        // The box closes whatever was entered, even if the value is then dropped.
        if (auto* box = promptPointer->findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
        // Written as a negated comparison so that NaN is refused along with 0 and negative values;
        // seconds <= 0 would let NaN through.
        if (self == nullptr || ! (seconds > 0.0f))
            return;
        if (self->onDurationChanged)
            self->onDurationChanged (seconds);
    };

    openPrompt = promptPointer;
    auto* parent = getParentComponent();
    // The area is in the coordinates of the component the box is launched in: a parent 300 wide
    // gives 0, 0, 300, 25. Without a parent, the top strip of this component is used.
    const juce::Rectangle<int> area (0, 0, parent != nullptr ? parent->getWidth() : getWidth(), 25);
    juce::CallOutBox::launchAsynchronously (std::move (prompt), parent != nullptr ? area : getLocalBounds().withHeight (25),
                                            parent != nullptr ? parent : this);
}

std::vector<QLVSEControls::Caption> QLVSEControls::getCaptions() const
{
    const juce::Colour grey (greyColour), cyan (cyanColour);
    std::vector<Caption> captions;
    captions.push_back ({ juce::translate ("SET"), 27, 6, grey });
    if (loopButton->isVisible())
    {
        const bool on = loopButton->getToggleState();
        captions.push_back ({ juce::translate (on ? "LOOP ON" : "LOOP OFF"), 28, 27, on ? cyan : grey });
    }
    if (releaseButton->isVisible())
    {
        const bool on = releaseButton->getToggleState();
        captions.push_back ({ juce::translate (on ? "ON RELEASE" : "ON ATTACK"), 28, 47, on ? cyan : grey });
    }
    if (randomDirectionButton->isVisible())
    {
        const bool on = randomDirectionButton->getToggleState();
        // The only caption that follows its button: with the button at y 95 the text is at 102.
        // The other positions are fixed numbers and must be changed together with resized.
        captions.push_back ({ juce::translate (on ? "RANDOM DIR" : "NORMAL"), 28, randomDirectionButton->getY() + 7, on ? cyan : grey });
    }
    if (rangeSlider->isVisible())
        captions.push_back ({ juce::translate ("SEMITONES"), 25, 86, grey });
    return captions;
}

QLDurationPrompt* QLVSEControls::getOpenPrompt() const noexcept
{
    return openPrompt.getComponent();
}

void QLVSEControls::paint (juce::Graphics& g)
{
    if (font == nullptr)
        return;
    // Captions start at x 25 to 28, so with a width of 100 the limit of 70 ends the text at 98 at
    // most.
    const int maxWidth = getWidth() - 30;
    for (const auto& caption : getCaptions())
        font->drawText (g, caption.x, caption.y, maxWidth, caption.text, caption.colour);
}

void QLVSEControls::resized()
{
    // The x positions make up for the insets: 3 plus an inset of 3 here and 0 plus 6 for the loop
    // button both put the shape's left edge at 6.
    durationButton->setBounds (3, 0, 80, 20);
    loopButton->setBounds (0, 20, 80, 20);
    releaseButton->setBounds (3, 40, 80, 20);
    rangeSlider->setBounds (30, 65, 40, 15);
    randomDirectionButton->setBounds (3, 95, 20, 20);
}

void QLVSEControls::sliderValueChanged (juce::Slider* slider)
{
    // The range has an interval of 1, so the callback receives steps of whole numbers from the
    // minimum.
    if (slider == rangeSlider.get() && onRangeChanged)
        onRangeChanged ((float) rangeSlider->getValue());
}
