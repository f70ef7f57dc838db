#include "search/metatags/QLEditComponent.h"

#include "widgets/components/editors/ModalSpotTextEditor.h"

QLEditComponent::QLEditComponent (const juce::ValueTree& child)
    : item (child)
{
    // The list box selects and double-clicks through the row; only the editor takes clicks.
    setInterceptsMouseClicks (false, true);
}

QLEditComponent::~QLEditComponent()
{
    if (editor != nullptr)
    {
        editor->removeListener (this);
        editor->exitModalState (0);
    }
}

void QLEditComponent::setChild (const juce::ValueTree& child)
{
    item = child;
    repaint();
}

juce::TextEditor* QLEditComponent::getRenameEditor() const noexcept
{
    return editor.get();
}

void QLEditComponent::showEditor()
{
    if (editor != nullptr)
        return;

    editor = std::make_unique<ModalSpotTextEditor> (getName());
    editor->setPasswordCharacter (0);
    // A click anywhere outside the modal editor commits, like Return.
    editor->onClickOutside = [this] { if (editor != nullptr) textEditorReturnKeyPressed (*editor); };
    addAndMakeVisible (*editor);
    editor->setText (item["name"].toString(), false);
    editor->grabKeyboardFocus();
    editor->setHighlightedRegion ({ 0, editor->getTotalNumChars() });
    editor->addListener (this);
    editor->setBounds (getLocalBounds());
    editor->toFront (true);
    editor->enterModalState (true, nullptr, false);
}

void QLEditComponent::commitEdit()
{
    if (editor == nullptr)
        return;

    // The editor goes before the name changes: the change re-sorts the list, which may point this
    // row at another child. It is deleted later, since this may run inside one of its callbacks.
    const auto text = editor->getText();
    editor->removeListener (this);
    editor->exitModalState (0);
    auto finished = std::move (editor);
    removeChildComponent (finished.get());
    juce::MessageManager::callAsync ([doomed = std::shared_ptr<ModalSpotTextEditor> (finished.release())] {});
    repaint();

    if (text.isNotEmpty() && text != item["name"].toString())
        item.setProperty ("name", text, nullptr);
}

void QLEditComponent::paint (juce::Graphics& g)
{
    if (editor != nullptr)
        return;

    g.setColour (findColour (juce::ListBox::textColourId, true));
    g.drawText (item["name"].toString(), getLocalBounds().reduced (3), juce::Justification::centredLeft, false);
}

void QLEditComponent::resized()
{
    if (editor != nullptr)
        editor->setBounds (getLocalBounds());
}

void QLEditComponent::commitUnlessFocused()
{
    // While the editor (or anything else of this row) keeps the focus the rename goes on; a row
    // blocked by another modal component (a menu, a message box) waits for it.
    if (editor != nullptr && ! hasKeyboardFocus (true) && ! isCurrentlyBlockedByAnotherModalComponent())
        textEditorReturnKeyPressed (*editor);
}

void QLEditComponent::textEditorTextChanged (juce::TextEditor&)
{
    commitUnlessFocused();
}

void QLEditComponent::textEditorReturnKeyPressed (juce::TextEditor&)
{
    commitEdit();
}

void QLEditComponent::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    if (editor == nullptr)
        return;
    editor->setText (item["name"].toString(), false);
    commitEdit();
}

void QLEditComponent::textEditorFocusLost (juce::TextEditor&)
{
    commitUnlessFocused();
}
