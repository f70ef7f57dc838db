#pragma once

#include "QLJuce.h"

class QLSamplerLayerComponent;

/**
    The main page's column of layer panels, one per slot, stacked from the top at the panel
    height; the page moves the column so that only the current slot's panel is in view.
*/
class SamplerComponentHolder : public juce::Component
{
public:
    SamplerComponentHolder();
    ~SamplerComponentHolder() override;

    void add (std::unique_ptr<QLSamplerLayerComponent> panel);
    void removeAll();
    void remove (int index);
    QLSamplerLayerComponent* getPanel (int index) const;
    void showPanel (int index);
    int getNumPanels() const noexcept  { return panels.size(); }

    void setPanelHeight (int height) noexcept  { panelHeight = height; }
    int getPanelHeight() const noexcept  { return panelHeight; }

    void resized() override;

private:
    juce::OwnedArray<QLSamplerLayerComponent> panels;
    int panelHeight = 100;

    JUCE_DECLARE_NON_COPYABLE (SamplerComponentHolder)
};
