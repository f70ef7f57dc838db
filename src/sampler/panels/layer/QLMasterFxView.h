#pragma once

#include "QLJuce.h"

/**
    The master-effects panel the main page shows. Its effects and frame come with the effect
    panels; until then it is an empty panel the page places.
*/
class QLMasterFxView : public juce::Component
{
public:
    QLMasterFxView();
    ~QLMasterFxView() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLMasterFxView)
};
