#pragma once

#include "QLJuce.h"
#include "sampler/panels/base/QLFXBase.h"

#include <memory>
#include <vector>

class QLFlexNode;
class QLOnOffButton;
class QLSamplerSlider;

/**
    What the effect panels of a layer's effect strip share over the panel base: the power button
    named after the effect's on parameter (prefix + "_on"), the knobs it owns, the small labels
    painted under them, the title box, and the Yoga tree that places them. A panel builds its
    controls and its tree in its constructor; `resized` lays the tree out either at the panel's
    current width or at an undefined one (the panel's natural layout, so widening it moves nothing).
    Message thread only.
*/
class QLEffectPanel : public QLFXBase
{
public:
    /** A knob label as painted: its text starts at the x control's left edge plus the offset, at
        the y control's bottom edge (the same control except for the chopper's shape selector). */
    struct KnobLabel
    {
        juce::String text;
        juce::Component* xControl = nullptr;
        juce::Component* yControl = nullptr;
        int xOffset = 0;
    };

    ~QLEffectPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::String& getTitle() const noexcept                 { return title; }
    int getTitleWidth() const noexcept                            { return titleWidth; }
    const std::vector<KnobLabel>& getKnobLabels() const noexcept  { return labels; }
    QLOnOffButton* getPowerButton() const noexcept                { return powerButton.get(); }
    bool isLaidOutAtWidth() const noexcept                        { return layoutAtWidth; }
    const QLFlexNode* getLayoutRoot() const noexcept              { return root; }

protected:
    /** Component id `prefix`, title text and width; the power button is made and added here. */
    QLEffectPanel (QLLayerParameterHolder& holder, const juce::String& prefix, const juce::String& title,
                   int titleWidth, bool layoutAtWidth);

    /** A rotary knob of the parameter, its value shown in a pop-up while dragged and hovered, added
        to the panel, registered, and labelled. */
    QLSamplerSlider* addKnob (const juce::String& parameterId, const juce::String& label, int labelOffset);
    void addLabel (const juce::String& text, juce::Component* xControl, juce::Component* yControl, int xOffset);

    /** The root column (100 high) and its usual parts: a header (margin 3), the power button's node
        in it (margins top 4 and left 2, 15 high, a width unless NaN), a body (margin 3 and the
        extra margins given) and a row in it. */
    QLFlexNode* createRoot();
    QLFlexNode* addHeader (bool asRow);
    QLFlexNode* addPowerNode (QLFlexNode* header, float width);
    QLFlexNode* addBody (float top, float left);
    static QLFlexNode* addRow (QLFlexNode* parent);
    static QLFlexNode* addControlNode (QLFlexNode* row, juce::Component* control, float width = 40.0f, float height = 40.0f);
    static QLFlexNode* addFiller (QLFlexNode* row, float grow);

    /** The labels under the knobs, in the label font's face; the stereo field draws its own. */
    virtual void paintLabels (juce::Graphics&);
    /** Drawn between the labels and the title box (the chopper's shape). */
    virtual void paintExtras (juce::Graphics&) {}

    QLFlexNode* root = nullptr;
    std::unique_ptr<QLOnOffButton> powerButton;
    std::vector<std::unique_ptr<juce::Component>> ownedControls;

private:
    juce::String title;
    int titleWidth;
    bool layoutAtWidth;
    std::vector<KnobLabel> labels;

    JUCE_DECLARE_NON_COPYABLE (QLEffectPanel)
};
