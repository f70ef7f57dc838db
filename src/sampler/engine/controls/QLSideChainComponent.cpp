/*
 * Keeps two things apart: the send and receive roles, which live as properties of the holder's
 * effect tree, and the hover value, from which paint derives the pill's shape. A click goes
 * through setRole into the holder and the tree, and the two flags that paint reads are then read
 * back from the tree. Entering starts a timer, the timer starts an animation towards 1, and
 * leaving starts one towards 0. Each new animation raises animationGeneration, and that number
 * decides which running animation may still write.
 */
#include "sampler/engine/controls/QLSideChainComponent.h"

#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "widgets/freetype/QLFreeType.h"
#include "widgets/freetype/QLProgramFonts.h"

namespace
{
const char* const qlSendId = "layer_scsnd1";
const char* const qlReceiveId = "layer_scrcv1";
}

QLSideChainComponent::QLSideChainComponent (QLLayerParameterHolder* h)
    : holder (h),
      animator (QLAnimatableJuggler<float>::getInstance())
{
    jassert (holder != nullptr);
    setWantsKeyboardFocus (false);
    setRepaintsOnMouseActivity (true);
    // The registry forgets its faces when its last holder lets go: held until the outlines are made.
    const auto registry = QLFreeType::getInstance();
    if (! QLProgramFonts::registerTinyFont())
        jassertfalse;   // the labels are drawn in the default font
    sendText = QLProgramFonts::tinyTextOutline ("SEND", 7.0f, 11.0f);
    receiveText = QLProgramFonts::tinyTextOutline ("RECV", 7.0f, 11.0f);
    scText = QLProgramFonts::tinyTextOutline ("SC", 7.0f, 11.0f);
    setTooltip ("Enable sidechain sends & receives for plugins");
    readSendState();
    readReceiveState();
}

QLSideChainComponent::~QLSideChainComponent()
{
    stopTimer();
    ++animationGeneration;   // running animations write nothing more
}

void QLSideChainComponent::readSendState()
{
    // A missing holder or property counts as off, and so does a stored value of exactly 0.5.
    sendOn = holder != nullptr && (double) holder->effectTree.getProperty (qlSendId, 0.0) > 0.5;
}

void QLSideChainComponent::readReceiveState()
{
    receiveOn = holder != nullptr && (double) holder->effectTree.getProperty (qlReceiveId, 0.0) > 0.5;
}

juce::Colour QLSideChainComponent::getSendIndicatorColour() const noexcept
{
    return sendOn ? juce::Colours::orange : juce::Colours::black;
}

juce::Colour QLSideChainComponent::getReceiveIndicatorColour() const noexcept
{
    return receiveOn ? juce::Colours::lightgreen : juce::Colours::black;
}

// Flips one role from its value in the tree, not from the cached flags. With send at 0 and receive
// at 1, a click on the left half stores send 1 and then receive 0; a second click stores send 0
// and leaves receive alone. The holder must not be null, which mouseDown checks first.
void QLSideChainComponent::setRole (const juce::String& toggled, const juce::String& other)
{
    auto& tree = holder->effectTree;
    const float value = (double) tree.getProperty (toggled, 0.0) <= 0.5 ? 1.0f : 0.0f;
    holder->setParameter (toggled, value, false, false);
    tree.setProperty (toggled, value, nullptr);
    if (value > 0.5f)
    {
        holder->setParameter (other, 0.0f, false, false);
        tree.setProperty (other, 0.0f, nullptr);
    }
}

void QLSideChainComponent::mouseDown (const juce::MouseEvent& e)
{
    if (holder == nullptr)
        return;
    // The halves follow the component's full width, even while the pill is drawn closed. At a
    // width of 101, x = 49 is send and x = 50 is receive.
    if (e.x < getWidth() / 2)
        setRole (qlSendId, qlReceiveId);
    else
        setRole (qlReceiveId, qlSendId);
    // Both flags are read again because one click can change both roles.
    readReceiveState();
    readSendState();
    repaint();
}

void QLSideChainComponent::mouseEnter (const juce::MouseEvent&)
{
    // Opening waits a moment, so that a pointer passing over the track leaves it closed.
    startTimer (100);
}

void QLSideChainComponent::mouseExit (const juce::MouseEvent&)
{
    fadeOut();
}

// While the pointer is elsewhere the timer keeps running and checks again on its next tick;
// fadeOut is what stops it then.
void QLSideChainComponent::timerCallback()
{
    if (! isMouseOver (true))
        return;
    stopTimer();
    if (hover < 1.0f)
        animateHover (1.0f);
}

void QLSideChainComponent::fadeOut()
{
    // A pending opening is cancelled first, or it could start after the pointer has left.
    stopTimer();
    animateHover (0.0f);
}

void QLSideChainComponent::animateHover (float target)
{
    // The juggler owns its animations until they end; a newer one (or the component's end)
    // makes an older one write nothing more.
    const int generation = ++animationGeneration;
    juce::Component::SafePointer<QLSideChainComponent> safe (this);
    const auto current = [safe, generation] { return safe != nullptr && safe->animationGeneration == generation; };

    auto* animation = new QLAnimatable<float> (nullptr, 0.2, QLEasing::linear);
    // The getter reports the current hover, but a superseded animation gets its own target back,
    // so it never touches a component that may be gone.
    animation->addProperty ([safe, current] (float v) { if (current()) { safe->hover = v; safe->repaint(); } },
                            [safe, current, target] { return current() ? safe->hover : target; }, target);
    // An older animation that ends late must not clear the flag while a newer one runs, or paint
    // could start another fade.
    animation->finished.connect ([safe, current] { if (current()) safe->animating = false; });
    animating = true;
    animator->add (animation);
    animator->restart();
}

void QLSideChainComponent::paint (juce::Graphics& g)
{
    const float h = hover;
    const int half = getWidth() / 2;
    // Half the pill's drawn width. At a component width of 100, half is 50, so v is 18 when
    // closed, 34 at hover 0.5 and 50 when open.
    const float v = (float) (half - juce::roundToInt ((1.0f - h) * (float) (half - 18)));

    auto sendColour = juce::Colour (0xff4b737a);
    auto receiveColour = juce::Colour (0xff577076).brighter (0.3f);
    auto textColour = juce::Colour (0xffc7c7c7);
    if (h < 1.0f)
    {
        sendColour = sendColour.darker (1.0f - h);
        receiveColour = receiveColour.darker (1.0f - h);
        textColour = textColour.darker (1.0f - h);
    }

    juce::Path left;
    // Only the left corners are rounded. Turning the shape by half a circle about (v, 7.5), the
    // middle of its 1 to 14 height, puts the mirrored half exactly beside it.
    left.addRoundedRectangle (0.0f, 1.0f, v, 13.0f, 8.0f, 8.0f, true, false, true, false);
    auto right = left;
    right.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi, v, 7.5f));
    g.setColour (sendColour);
    g.fillPath (left);
    g.setColour (receiveColour);
    g.fillPath (right);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (0.5f, 0.5f, 2.0f * v - 1.0f, 13.0f, 8.0f, 1.0f);

    g.setColour (textColour.withAlpha (h));
    g.fillPath (sendText, juce::AffineTransform::translation (10.0f, 0.0f));
    g.fillPath (receiveText, juce::AffineTransform::translation (2.0f * v - 46.0f, 0.0f));
    g.setColour (juce::Colours::white.withAlpha (1.0f - h));
    // The closed label fades out and slides 10 pixels down as the other two fade in.
    g.fillPath (scText, juce::AffineTransform::translation (v - 13.0f, h * 10.0f));

    g.setColour (getSendIndicatorColour());
    g.fillRect (5.0f, 6.0f, 3.0f, 3.0f);
    g.setColour (getReceiveIndicatorColour());
    g.fillRect (2.0f * v - 10.0f, 6.0f, 3.0f, 3.0f);

    // Closes a pill left open with no pointer over it. The animating test keeps each repaint from
    // starting a new fade, and at hover 0 the condition ends by itself.
    if (! isMouseOver (true) && ! animating && hover > 0.0f)
        fadeOut();
}
