#include "widgets/lists/QLReOrderComponent.h"

class QLReOrderComponent::Grip : public juce::Component {};

QLReOrderComponent::QLReOrderComponent (juce::UndoManager* manager, bool allow)
    : grip (std::make_unique<Grip>()), undoManager (manager), allowRenameAndDelete (allow) {}
QLReOrderComponent::~QLReOrderComponent() = default;
void QLReOrderComponent::setRow (const juce::ValueTree& r) { row = r; }
void QLReOrderComponent::startRowDrag (juce::Component*) {}
void QLReOrderComponent::performMenuItem (int) {}
void QLReOrderComponent::paint (juce::Graphics&) {}
void QLReOrderComponent::resized() {}
void QLReOrderComponent::mouseDown (const juce::MouseEvent&) {}
