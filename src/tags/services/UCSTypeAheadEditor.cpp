/*
 * Puts a framed text editor over a cell and reports Return, Escape and loss of focus through the
 * owner's callbacks. takeFocusAndStartTimer() starts a timer that ends by itself at the first tick
 * without focus; hiding or destroying the editor ends it sooner.
 */
#include "tags/services/UCSTypeAheadEditor.h"

UCSTypeAheadEditor::UCSTypeAheadEditor (int flags, const juce::String& languageCode)
    : language (languageCode)
{
    juce::ignoreUnused (flags);
    setName ("UCSTypeAheadEditor");
    addAndMakeVisible (editor);
    // The callbacks are looked up when the key arrives, so the owner may set them after
    // construction or leave them empty.
    editor.onReturnKey = [this] { if (onCommit) onCommit(); };
    editor.onEscapeKey = [this] { if (onDismiss) onDismiss(); };
    editor.onFocusLost = [this] { if (onFocusLost) onFocusLost(); };
}

UCSTypeAheadEditor::~UCSTypeAheadEditor()
{
    stopTimer();
}

void UCSTypeAheadEditor::setFontSize (float size)
{
    fontSize = size;
    editor.setFont (juce::Font (size));
    // setFont() governs text entered from now on; the text already there needs this second call.
    editor.applyFontToAllText (juce::Font (size));
}

void UCSTypeAheadEditor::setText (const juce::String& text)
{
    editor.setText (text, false);
}

juce::String UCSTypeAheadEditor::getText() const
{
    return editor.getText();
}

void UCSTypeAheadEditor::setMixedValuesText (const juce::String& text)
{
    // The placeholder shows only while the editor is empty, so the old text has to go.
    editor.setText ({}, false);
    editor.setTextToShowWhenEmpty (text, juce::Colours::grey);
}

juce::String UCSTypeAheadEditor::getMixedValuesText() const
{
    return editor.getTextToShowWhenEmpty();
}

void UCSTypeAheadEditor::hideEditor()
{
    stopTimer();
    setVisible (false);
}

void UCSTypeAheadEditor::takeFocusAndStartTimer()
{
    editor.grabKeyboardFocus();
    startTimer (suggestionIntervalMs);
}

void UCSTypeAheadEditor::timerCallback()
{
    // The suggestion list refreshes here once the UCS subsystem provides it; without the focus
    // there is nothing to suggest for.
    if (! editor.hasKeyboardFocus (true))
        stopTimer();
}

void UCSTypeAheadEditor::resized()
{
    editor.setBounds (getLocalBounds().reduced (4));
}

void UCSTypeAheadEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour::greyLevel (0.23f));
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.drawRect (getLocalBounds(), 1);
}
