#pragma once

#include "QLJuce.h"

class CustomToolbarComboBox;
class WorkflowHolder;

/**
    Makes the workflow toolbar's items and answers them: Clear (1), Run (2), Presets (4), File
    (5, triggered on mouse down), Bypass All (6) and Enable All (7), each button calling the
    content's bound lane operation by the button's name. Owned by the window content, to which
    it keeps a back pointer; it remembers the presets combo it made last.
*/
class WorkflowFactory : public juce::ToolbarItemFactory,
                        public juce::Button::Listener,
                        public juce::ComboBox::Listener
{
public:
    enum ItemIds { clearId = 1, runId = 2, presetsId = 4, fileId = 5, bypassAllId = 6, enableAllId = 7 };

    explicit WorkflowFactory (WorkflowHolder& owner) : holder (owner) {}

    void getAllToolbarItemIds (juce::Array<int>& ids) override;
    void getDefaultItemSet (juce::Array<int>& ids) override;
    juce::ToolbarItemComponent* createItem (int itemId) override;

    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;

    /** The presets item made last, or null (the toolbar owns it). */
    CustomToolbarComboBox* getPresetsItem() const noexcept  { return presets.getComponent(); }

private:
    WorkflowHolder& holder;
    juce::Component::SafePointer<CustomToolbarComboBox> presets;

    JUCE_DECLARE_NON_COPYABLE (WorkflowFactory)
};
