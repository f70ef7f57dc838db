#include "widgets/labels/QLUnicodeLabel.h"

#include "widgets/labels/QLUnicodeLabelInternal.h"

QLUnicodeLabel::QLUnicodeLabel (const juce::String& name)
    : juce::Component (name),
      editor (std::make_unique<QLUnicodeLabelInternal> (*this))
{
    addAndMakeVisible (*editor);
    setWantsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::IBeamCursor);
}

QLUnicodeLabel::~QLUnicodeLabel()
{
    editor.reset();
}

void QLUnicodeLabel::addListener (Listener* l)
{
    jassert (l != nullptr);
    if (l != nullptr)
        listeners.addIfNotAlreadyThere (l);
}

void QLUnicodeLabel::setTextToShowWhenEmpty (const juce::String& text)
{
    editor->setTextToShowWhenEmpty (text, juce::Colour (0xffd3d3d3));
}

void QLUnicodeLabel::showEditor()
{
    editor->grabKeyboardFocus();
    editor->selectAll();
}
void QLUnicodeLabel::removeListener (Listener* l)  { listeners.removeAllInstancesOf (l); }

juce::String QLUnicodeLabel::getText() const  { return editor->getText(); }

void QLUnicodeLabel::setText (const juce::String& text, bool notify)
{
    editor->setText (text, notify);
}

void QLUnicodeLabel::resized()
{
    editor->setBounds (getLocalBounds());
}

void QLUnicodeLabel::editorTextChanged()
{
    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            listeners.getUnchecked (i)->unicodeLabelTextChanged (*this);
}

void QLUnicodeLabel::editorReturnPressed()
{
    // The window takes the focus so the editor loses it; a window that does not take focus
    // still must not leave the editor focused.
    if (auto* top = getTopLevelComponent(); top != nullptr && top != editor.get())
        top->grabKeyboardFocus();
    if (editor->hasKeyboardFocus (true))
        editor->giveAwayKeyboardFocus();

    juce::Component::SafePointer<QLUnicodeLabel> safe (this);
    for (int i = listeners.size(); --i >= 0;)
    {
        if (i < listeners.size())
            listeners.getUnchecked (i)->unicodeLabelReturnPressed (*this);
        if (safe == nullptr)
            return;
    }
    returnSignal();
}
