#pragma once

#include "QLJuce.h"

/**
    The facet panels of the left filter list as the results columns see them: the field each
    panel shows, in panel order, so that a screenset can remember and restore them. The facet
    panel holder implements it; the main content hands it to whoever stores screensets.
*/
class QLPanelFieldSource
{
public:
    virtual ~QLPanelFieldSource() = default;

    virtual juce::StringArray getPanelFields() = 0;
    /** Panel i shows fields[i], for as many panels as both have. */
    virtual void setPanelFields (const juce::StringArray& fields) = 0;
};
