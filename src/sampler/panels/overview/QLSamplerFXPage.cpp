/*
 * Builds a bare component that differs from juce::Component in name only.
 */
#include "sampler/panels/overview/QLSamplerFXPage.h"

QLSamplerFXPage::QLSamplerFXPage()
    : juce::Component ("fx page")
{
}

QLSamplerFXPage::~QLSamplerFXPage() = default;
