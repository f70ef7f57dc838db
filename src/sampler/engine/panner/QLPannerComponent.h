#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

class QLSurroundPanner;

/**
    The square pad that edits a slot's surround position: a puck on the unit circle over the
    speakers of the model, with the position in the Values X and Y (0..1) and, while dragging,
    radius (0..1) and angle (the normalised "layer_spantheta") alongside. A puck set or dragged
    outside the circle is pulled back onto it at the same angle. Shift keeps X, Ctrl keeps Y
    while dragging. Listeners hear every drag step and the mouse up, the last added first.

    Message thread only; it reads the model's speaker positions and nothing else of it.
*/
class QLPannerComponent : public juce::Component,
                          private juce::Value::Listener
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void pannerMoved (QLPannerComponent& pad) = 0;
    };

    explicit QLPannerComponent (boost::shared_ptr<QLSurroundPanner> model = {});
    ~QLPannerComponent() override;

    void addListener (Listener* l)     { listeners.add (l); }
    void removeListener (Listener* l)  { listeners.removeFirstMatchingValue (l); }

    void setSpeakerSymbol (const juce::Path& symbol);
    void setBackgroundColour (juce::Colour colour)  { background = colour; repaint(); }
    juce::Point<int> getPuckPosition() const noexcept  { return puck; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    juce::Value X, Y, radius, angle;
    double xMin = 0.0, xMax = 1.0, yMin = 0.0, yMax = 1.0;
    bool invertY = true;

private:
    void valueChanged (juce::Value& value) override;
    void updatePuck();
    void callListeners();

    boost::shared_ptr<QLSurroundPanner> model;
    juce::Path speakerSymbol;
    juce::Point<int> puck;
    double pixelsPerUnitX = 1.0, pixelsPerUnitY = 1.0;
    juce::Point<int> mouseDownPosition;
    juce::Array<Listener*> listeners;
    juce::Colour background { juce::Colours::black };

    JUCE_DECLARE_NON_COPYABLE (QLPannerComponent)
};
