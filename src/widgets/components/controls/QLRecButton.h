#pragma once

#include "QLJuce.h"

#include "widgets/freetype/QLFreeType.h"

/** The "REC" toggle of the audition strip: it records the audition stream to disk. Its state is
    the record-state tree's `recState`, which the application controller also listens to and
    starts or stops the recorder by; a click writes `source` ("main": this strip asked) and then
    `recState`. It blinks every 600 ms while on. Owned by the main content. */
class QLRecButton : public juce::Button,
                    private juce::Timer,
                    private juce::Value::Listener,
                    private juce::ValueTree::Listener
{
public:
    QLRecButton();
    ~QLRecButton() override;

    /** The tree the button follows and writes; set once (it keeps a reference to the shared
        state). */
    void setStateTree (const juce::ValueTree& tree);

    int getBlinkPhase() const noexcept              { return blinkPhase; }
    const juce::Image& getLabelImage() const noexcept  { return labelImage; }
    bool isBlinking() const noexcept                { return isTimerRunning(); }

    static constexpr int blinkIntervalMs = 600;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    void clicked() override;
    void timerCallback() override;
    void valueChanged (juce::Value&) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    QLFreeType::Ptr freeType { QLFreeType::getInstance() };   // keeps the registered label face
    int blinkPhase = 0;
    juce::Image labelImage;
    juce::ValueTree state;

    JUCE_DECLARE_NON_COPYABLE (QLRecButton)
};
