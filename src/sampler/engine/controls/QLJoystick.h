#pragma once

#include "QLJuce.h"

/**
    A square XY pad ("Joystick") that edits two values at once; a layer panel shares them with
    "layer_joyx" and "layer_joyy". A middle-button drag springs back to the rest position on
    release; a left-button drag stays where it is let go and takes the rest position with it
    (the thumb turns light blue). Shift keeps x, ctrl keeps y; the arrow keys nudge by the
    interval. Message thread only.
*/
class QLJoystick : public juce::Component,
                   private juce::Value::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void joystickValueChanged (QLJoystick& joystick) = 0;
    };

    QLJoystick();
    ~QLJoystick() override;

    void setRange (double xMin, double xMax, double yMin, double yMax, double interval);
    void setValues (double x, double y, bool notify);
    void setVelocitySensitive (bool on) noexcept  { velocitySensitive = on; }
    bool isVelocitySensitive() const noexcept     { return velocitySensitive; }
    void setInvertY (bool on)                     { invertY = on; updateThumbPosition(); repaint(); }
    void setBackgroundColour (juce::Colour c)     { background = c; repaint(); }

    juce::Value& getXValue() noexcept  { return xValue; }
    juce::Value& getYValue() noexcept  { return yValue; }
    double getX() const  { return (double) xValue.getValue(); }
    double getY() const  { return (double) yValue.getValue(); }
    double getRestX() const noexcept  { return restX; }
    double getRestY() const noexcept  { return restY; }
    double getInterval() const noexcept  { return interval; }
    int getDecimalPlaces() const noexcept  { return decimalPlaces; }
    bool isSticky() const noexcept  { return sticky; }
    juce::Colour getThumbColour() const noexcept  { return juce::Colour (sticky ? 0xffadd8e6 : 0xffffa500); }
    juce::Point<int> getThumbPosition() const noexcept  { return thumb; }

    void addListener (Listener* l)     { listeners.add (l); }
    void removeListener (Listener* l)  { listeners.remove (l); }

    /** Hooks for subclasses: the first gets (x, y) after every notified change. */
    virtual void joystickMoved (double x, double y)  { juce::ignoreUnused (x, y); }
    virtual void joystickPressed() {}
    virtual void joystickReleased() {}

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void valueChanged (juce::Value&) override;
    void updateThumbPosition();
    void updateScale();
    void centreRest();
    double constrain (double v, double minimum, double maximum) const;
    void tellListeners();

    juce::Value xValue, yValue;
    double xMin = 0.0, xMax = 1.0, yMin = 0.0, yMax = 1.0;
    double interval = 0.0;
    int decimalPlaces = 4;
    double restX = 0.5, restY = 0.5;
    juce::Colour background { juce::Colours::black };
    bool invertY = false;
    juce::Point<int> thumb, pressOrigin;
    float xScale = 1.0f, yScale = 1.0f;
    bool menuEnabled = true, velocitySensitive = false, velocityPress = false, sticky = false, menuOpen = false;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLJoystick)
};
