#pragma once

#include "QLJuce.h"

#include <map>

class QLLayerParameterHolder;
class QLSamplerFonts;

/**
    The base of every layer and effect panel: keeps the layer and its parameter tree, the panels'
    three faces ("Oswald Regular" Regular 12, "Oswald" DemiBold 15, "Volter (Goldfish)" Regular
    9) and its controls filed by component name, which is the parameter id they edit. A
    registered button's click sets its parameter to 1 or 0 by its toggle state, a registered
    slider's change to the slider's value: the layer tree takes the value (no undo) and the
    engine gets it through the control queue. Message thread only.
*/
class QLFXBase : public juce::Component,
                 public juce::Button::Listener,
                 public juce::Slider::Listener
{
public:
    explicit QLFXBase (QLLayerParameterHolder& layer);
    ~QLFXBase() override;

    /** No keyboard focus; added (and shown) when asked; the panel listens and files it. */
    void addButton (juce::Button* button, bool addVisible);
    void addSlider (juce::Slider* slider, bool addVisible);
    /** Another control, filed by name (added and shown when asked). */
    void addControl (juce::Component* control, bool addVisible);

    juce::Button* findButton (const juce::String& name) const;
    juce::Slider* findSlider (const juce::String& name) const;
    juce::Component* findControl (const juce::String& name) const;

    QLLayerParameterHolder& getLayer() const noexcept  { return layer; }
    juce::ValueTree getLayerTree() const;

    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;

protected:
    /** Writes a parameter of the layer: its tree, then the engine. */
    void setLayerParameter (const juce::String& id, float value);

    QLLayerParameterHolder& layer;
    juce::ReferenceCountedObjectPtr<QLSamplerFonts> samplerFonts;   // keeps the faces registered
    juce::Font oswaldRegular, oswaldDemiBold, volter;
    std::map<juce::String, juce::Button*> buttons;
    std::map<juce::String, juce::Slider*> sliders;
    std::map<juce::String, juce::Component*> controls;

private:
    JUCE_DECLARE_NON_COPYABLE (QLFXBase)
};
