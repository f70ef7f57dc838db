#pragma once

#include "tags/browser/FacetFilterContent.h"

/**
    The tag browser's selection: the tags chosen so far (a var array of tag objects) as pills
    under the heading "Current Tags", in a viewport, with a bubble above a hovered pill naming
    its family. The bubble fades out 500 ms after the pointer leaves a pill unless another pill
    is hovered first.
*/
class FacetFilterHolder : public juce::Component,
                          private juce::Timer
{
public:
    explicit FacetFilterHolder (bool removable);
    ~FacetFilterHolder() override;

    void addTag (const juce::var& tag);
    void removeTag (const juce::var& tag);
    void clearTags();
    juce::var getSelection() const;
    /** The selected "tag_name" texts joined with ",". */
    juce::String getTagNames() const;
    void showPopup (FacetFilterComponent* pill, const juce::String& text, bool show);

    FacetFilterContent* getContent() const noexcept  { return content; }
    juce::Viewport& getViewport() noexcept  { return viewport; }

    /** The family bubble: its text centred in black on one line. */
    class PopupDisplayComponent : public juce::BubbleComponent
    {
    public:
        PopupDisplayComponent();
        void setText (const juce::String& newText)  { text = newText; }
        const juce::String& getText() const noexcept  { return text; }
        void getContentSize (int& width, int& height) override;
        void paintContent (juce::Graphics&, int width, int height) override;

    private:
        juce::Font font { 12.0f, juce::Font::bold };
        juce::String text;
    };

    PopupDisplayComponent& getPopup() noexcept  { return popup; }
    juce::ComponentAnimator& getAnimator() noexcept  { return animator; }
    bool isFadeOutPending() const noexcept  { return isTimerRunning(); }

    static constexpr int fadeOutDelayMs = 500;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;

    juce::Viewport viewport { juce::String() };
    FacetFilterContent* content = nullptr;   // owned by the viewport
    juce::var selection;
    PopupDisplayComponent popup;
    juce::ComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE (FacetFilterHolder)
};
