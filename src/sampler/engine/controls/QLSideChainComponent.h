#pragma once

#include "QLJuce.h"
#include "waveform/animation/QLAnimatable.h"

class QLLayerParameterHolder;

/**
    The slot track's side-chain switch: a pill labelled "SC" that opens, when the mouse rests on
    it, into "SEND" and "RECV" halves. A click on a half toggles that role ("layer_scsnd1" or
    "layer_scrcv1" of the slot's layer, 0 or 1); switching one on switches the other off, so a
    layer never sends and receives at once. Message thread only; the holder is not owned.
*/
class QLSideChainComponent : public juce::Component,
                             private juce::Timer,
                             public juce::SettableTooltipClient
{
public:
    explicit QLSideChainComponent (QLLayerParameterHolder* holder);
    ~QLSideChainComponent() override;

    bool isSendOn() const noexcept     { return sendOn; }
    bool isReceiveOn() const noexcept  { return receiveOn; }
    float getHover() const noexcept    { return hover; }

    /** The indicator colours as painted: orange / light green when on, black when off. */
    juce::Colour getSendIndicatorColour() const noexcept;
    juce::Colour getReceiveIndicatorColour() const noexcept;

    void readSendState();
    void readReceiveState();

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

private:
    void timerCallback() override;
    void fadeOut();
    void animateHover (float target);
    void setRole (const juce::String& toggled, const juce::String& other);

    QLLayerParameterHolder* holder;
    bool sendOn = false, receiveOn = false;
    float hover = 0.0f;
    QLAnimatableJuggler<float>::Ptr animator;
    int animationGeneration = 0;
    bool animating = false;
    juce::Path sendText, receiveText, scText;

    JUCE_DECLARE_NON_COPYABLE (QLSideChainComponent)
};
