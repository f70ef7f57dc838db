#include "search/metatags/QLEditComponent.h"

#include "search/metatags/ModalSpotTextEditor.h"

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

void QLEditComponent::startRename()
{
    if (editor != nullptr)
        return;

    editor = std::make_unique<ModalSpotTextEditor>();
    editor->onClickOutside = [this] { endRename (true); };
    addAndMakeVisible (*editor);
    editor->setBounds (getLocalBounds());
    editor->setText (item["name"].toString(), false);
    editor->selectAll();
    editor->addListener (this);
    editor->grabKeyboardFocus();
    editor->enterModalState (false);
}

void QLEditComponent::endRename (bool keepText)
{
    if (editor == nullptr)
        return;

    // The editor goes before the name changes: the change re-sorts the list, which may point this
    // row at another child.
    const auto text = editor->getText();
    editor->removeListener (this);
    editor->exitModalState (0);
    auto finished = std::move (editor);
    removeChildComponent (finished.get());
    juce::MessageManager::callAsync ([doomed = std::shared_ptr<ModalSpotTextEditor> (finished.release())] {});
    repaint();

    if (keepText && text.isNotEmpty() && text != item["name"].toString())
        item.setProperty ("name", text, nullptr);
}

void QLEditComponent::paint (juce::Graphics& g)
{
    if (editor != nullptr)
        return;

    g.setColour (findColour (juce::ListBox::textColourId, true));
    g.drawText (item["name"].toString(), getLocalBounds().reduced (3), juce::Justification::centredLeft, true);
}

void QLEditComponent::resized()
{
    if (editor != nullptr)
        editor->setBounds (getLocalBounds());
}

void QLEditComponent::textEditorTextChanged (juce::TextEditor& changed)
{
    if (! changed.hasKeyboardFocus (true))
        endRename (true);
}

void QLEditComponent::textEditorReturnKeyPressed (juce::TextEditor&)
{
    endRename (true);
}

void QLEditComponent::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    endRename (false);
}

void QLEditComponent::textEditorFocusLost (juce::TextEditor&)
{
    endRename (true);
}
