#pragma once

#include "QLJuce.h"

/** A level meter bar: the owner feeds it levels (0..1) and its ballistics settings; each setter
    repaints only when the stored value changes. */
class QLVUMeterComponent : public juce::Component
{
public:
    QLVUMeterComponent();

    void setFalloff (float ratePerSecond);
    void setHoldTime (float seconds);
    void setMode (int mode);   // 0 normal
    void setStyle (int style);
    void setLevel (float level);

    float getLevel() const noexcept  { return level; }
    int getNumRepaints() const noexcept  { return repaints; }

    void paint (juce::Graphics&) override;

private:
    template <typename T> void change (T& field, T value);

    float falloff = 0.0f, holdTime = 0.0f, level = 0.0f;
    int mode = 0, style = 0, repaints = 0;
};
