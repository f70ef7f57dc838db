#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

/**
    A labelled icon of the main page from which freshly made files are dragged into another
    program: a press asks the owner for the files and the icon blinks while held; a drag of at
    least 11 pixels (never with the right button) starts an external file drag of them.
    Message thread only.
*/
class QLRenderHand : public juce::Component,
                     public juce::TooltipClient,
                     public juce::DragAndDropContainer,
                     private juce::Timer
{
public:
    QLRenderHand (const juce::String& shapeName, const juce::String& label);
    ~QLRenderHand() override;

    /** Makes the files to drag; called with false on every press; must be set. */
    std::function<std::shared_ptr<juce::StringArray> (bool)> prepareFiles;
    /** Told the dragged files once the external drag returned; may be empty. */
    std::function<void (const juce::StringArray&)> filesDragged;
    /** What starts the external drag (the system's file drag; tests record it instead). */
    std::function<void (const juce::StringArray&)> externalDrag;

    static constexpr int dragThreshold = 11;

    juce::String getTooltip() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    bool isBlinking() const noexcept  { return isTimerRunning(); }
    float getBlink() const noexcept   { return blink; }
    std::shared_ptr<juce::StringArray> getFiles() const  { return files; }
    /** The blink timer's tick. */
    void timerCallback() override;

private:
    void stopBlink();

    juce::Path icon;
    float blink = 0.0f;
    std::shared_ptr<juce::StringArray> files;

    JUCE_DECLARE_NON_COPYABLE (QLRenderHand)
};
