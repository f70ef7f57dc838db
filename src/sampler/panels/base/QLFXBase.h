#pragma once

#include "QLJuce.h"

#include <map>
#include <memory>
#include <string>

class FTFont;
class QLLayerParameterHolder;
class QLSamplerSlider;
class SamplerValue;
class SamplerValueListener;

/**
    The base of every layer and effect panel. A control's component name is the id of the
    parameter it edits; each change of a registered knob, slider, button or value leaves as one
    record on the sampler's control queue (holder index, hash of the id, value, flag) and nothing
    else: the engine's drain brings the layer up to date.

    Four maps, by parameter id, let the owner of a group of panels push the layer's state back
    into the right control (setControlValue looks them up in the order sampler values, sampler
    sliders, sliders, buttons). The maps never own their controls; the subclass does, and deletes
    them before this destructor runs.

    Every panel shares one look: the background of colour id 0x1005800 (0xff373b48) with a light
    top line, a rounded title box and knob labels in three FreeType faces ("Oswald Regular"
    Regular 12 for labels, "Oswald" DemiBold 15 for titles, "Volter (Goldfish)" Regular 9).
    Message thread only.
*/
class QLFXBase : public juce::Component,
                 public juce::Button::Listener,
                 public juce::Slider::Listener
{
public:
    explicit QLFXBase (QLLayerParameterHolder& holder);
    ~QLFXBase() override;

    /** No keyboard focus; added (and shown) when asked; the panel listens and files it. */
    void addButton (juce::Button* button, bool makeVisible);
    void addSamplerSlider (QLSamplerSlider* slider, bool makeVisible);
    void addSlider (juce::Slider* slider, bool makeVisible);
    /** Files the value under its id and listens to it; a null is a logged assertion. */
    void addSamplerValue (SamplerValue* value);

    /** Copies the child's four maps into this panel's (an id already here keeps its control) and
        adds the child (shown when asked). The child needs a component id; its controls keep it
        as their listener, so their changes still leave with the child's holder. */
    void adoptControls (QLFXBase* child, bool makeVisible);

    /** Queues one control record for the holder's layer. */
    void sendParameter (const juce::String& parameterId, float value, bool flag);

    /** The way back: sets the control filed under the id to the value (a button's toggle state
        to value > 0.5), taking the first map that holds it. False for an unknown id. */
    bool setControlValue (const juce::String& parameterId, float value, juce::NotificationType notification);

    juce::Button* findButton (const juce::String& parameterId) const;
    juce::Slider* findSlider (const juce::String& parameterId) const;
    QLSamplerSlider* findSamplerSlider (const juce::String& parameterId) const;
    SamplerValue* findSamplerValue (const juce::String& parameterId) const;

    const std::map<std::string, QLSamplerSlider*>& getSamplerSliders() const noexcept  { return samplerSliders; }
    const std::map<std::string, juce::Slider*>& getSliders() const noexcept            { return sliders; }
    const std::map<std::string, juce::Button*>& getButtons() const noexcept            { return buttons; }
    const std::map<std::string, SamplerValue*>& getSamplerValues() const noexcept      { return samplerValues; }

    QLLayerParameterHolder* getHolder() const noexcept  { return holder; }

    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void colourChanged() override;

    /** The panel's fill and its two edge lines; every panel's paint starts with it. */
    void paintBackground (juce::Graphics& g);
    /** The title box (title width + 25 wide) and the title from x 31 on the baseline 20; every
        panel's paint ends with it. */
    void drawTitle (juce::Graphics& g, const juce::String& title, int titleWidth);
    /** A knob label in the label face, its ink's top at (x, y), at most 100 pixels wide, light
        grey; nothing when the face is missing. */
    void drawLabel (juce::Graphics& g, const juce::String& text, int x, int y);
    /** Draws text in a face with its baseline at y (nothing without a face). */
    static void drawFaceText (FTFont* font, juce::Graphics& g, const juce::String& text, int x, int baseline,
                              int maxWidth, juce::Colour colour);

    /** One font file the panels register: its bytes (kept for the whole run) and, for a stand-in
        that keeps its own names in the file, the family and style to file it under. */
    struct FontFile
    {
        const void* data = nullptr;
        int size = 0;
        const char* family = nullptr;
        const char* style = nullptr;
    };
    /** Registers the files with the font registry in order; a refusal of the first or the second
        is a logged assertion, the others' results are ignored. A face already listed is skipped,
        so the many panels register each face once. */
    static void registerFontFiles (const FontFile* files, int count);
    /** The panels' faces: Bebas Neue, OneSlot, Oswald DemiBold, Oswald Regular, DIN Bold and
        DIN Black, in that order. */
    static void registerPanelFonts();

    static constexpr juce::uint32 panelColour = 0xff373b48;
    static constexpr juce::uint32 topLineColour = 0xff52586c;
    static constexpr juce::uint32 titleBoxColour = 0xff252626;
    static constexpr juce::uint32 titleColour = 0xffafb1c2;
    static constexpr juce::uint32 labelColour = 0xffd3d3d3;

protected:
    QLLayerParameterHolder* const holder;
    std::map<std::string, QLSamplerSlider*> samplerSliders;
    std::map<std::string, juce::Slider*> sliders;
    std::map<std::string, juce::Button*> buttons;
    std::map<std::string, SamplerValue*> samplerValues;
    juce::ReferenceCountedObjectPtr<FTFont> labelFont, titleFont, smallFont;
    std::unique_ptr<SamplerValueListener> valueListener;

private:
    void handleValueChange (juce::Value& changed);

    // The font registry, and with it the registered faces, lives at least as long as the panel.
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> fontRegistry;

    JUCE_DECLARE_NON_COPYABLE (QLFXBase)
};
