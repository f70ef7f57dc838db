#include "widgets/components/editors/EditLabel.h"

#include "widgets/components/editors/QLPopupTextEditor.h"

EditLabel::EditLabel (const juce::String& componentName, const juce::String& labelText)
    : juce::Label (componentName, labelText)
{
    setFont (juce::Font (13.0f, juce::Font::bold));
}

EditLabel::~EditLabel() = default;

void EditLabel::setFocusTraverserFactory (TraverserFactory factory)
{
    focusTraverserFactory = std::move (factory);
}

std::unique_ptr<juce::ComponentTraverser> EditLabel::createKeyboardFocusTraverser()
{
    if (focusTraverserFactory != nullptr)
        return focusTraverserFactory();

    return juce::Label::createKeyboardFocusTraverser();
}

juce::TextEditor* EditLabel::createEditorComponent()
{
    // The editor keeps the TextEditor's own look: the owner styles it, not the label.
    auto* editor = new QLPopupTextEditor (getName());
    editor->setMultiLine (true, true);
    return editor;
}

void EditLabel::editorAboutToBeHidden (juce::TextEditor*)
{
    // Shrink first, so that whoever reacts to the end of the edit finds the label out of the way.
    setBounds (0, 0, 0, 0);
    editingFinished();
}
