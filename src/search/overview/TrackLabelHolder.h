#pragma once

#include "QLJuce.h"

/**
    The row of channel buttons that the channel picker pages through; sized to its buttons. It
    passes clicks to them only. Owned by the picker.
*/
class TrackLabelHolder : public juce::Component
{
public:
    TrackLabelHolder();
    ~TrackLabelHolder() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackLabelHolder)
};
