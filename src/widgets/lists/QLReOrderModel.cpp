#include "widgets/lists/QLReOrderModel.h"

#include "widgets/lists/QLReOrderComponent.h"

QLReOrderModel::QLReOrderModel (bool isEditable)
    : editable (isEditable)
{
}

QLReOrderModel::~QLReOrderModel()
{
    rowClicked.disconnect_all_slots();
    rowEditRequested.disconnect_all_slots();
}

void QLReOrderModel::setItems (const juce::ValueTree& tree)
{
    items = tree;
}

int QLReOrderModel::getNumRows()
{
    return items.getNumChildren();
}

juce::Component* QLReOrderModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    const auto child = items.getChild (row);
    auto* component = dynamic_cast<QLReOrderComponent*> (existing);

    if (! child.isValid())
    {
        // The list deletes only what it is handed back; an unused row component is ours to go.
        delete existing;
        return nullptr;
    }

    if (component == nullptr)
    {
        delete existing;
        component = new QLReOrderComponent (undoManager, editable);
        component->onRowClicked = [this] (juce::ValueTree clicked) { rowClicked (clicked); };
        if (editable)
            component->onRename = [this] (juce::ValueTree renamed) { rowEditRequested (renamed); };
    }

    component->setRow (child);
    return component;
}
