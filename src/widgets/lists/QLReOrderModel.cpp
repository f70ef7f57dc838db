#include "widgets/lists/QLReOrderModel.h"

#include "widgets/lists/QLReOrderComponent.h"

QLReOrderModel::QLReOrderModel (bool isEditable) : editable (isEditable) {}
QLReOrderModel::~QLReOrderModel() = default;
void QLReOrderModel::setItems (const juce::ValueTree& tree) { items = tree; }
int QLReOrderModel::getNumRows() { return items.getNumChildren(); }
juce::Component* QLReOrderModel::refreshComponentForRow (int, bool, juce::Component* existing) { return existing; }
