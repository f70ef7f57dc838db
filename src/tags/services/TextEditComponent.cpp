#include "tags/services/TextEditComponent.h"

TextEditComponent::Bubble (*TextEditComponent::outlineShaper) (juce::Rectangle<int>, juce::Rectangle<int>) = nullptr;

TextEditComponent::TextEditComponent (bool typeAhead)
    : editor (std::make_unique<TypeaheadEditor> (typeAhead))
{
    setWantsKeyboardFocus (false);
    addAndMakeVisible (*editor);

    auto& inner = editor->getEditor();
    inner.onReturnKey = [this] { if (onCommit) onCommit (getText()); };
    inner.onEscapeKey = [this] { if (onDismiss) onDismiss(); };
    inner.onFocusLost = [this] { if (onFocusLost) onFocusLost(); };
}

void TextEditComponent::setFontSize (float size)
{
    fontSize = size;
    auto& inner = editor->getEditor();
    inner.setFont (juce::Font (size));
    inner.applyFontToAllText (juce::Font (size));
}

void TextEditComponent::setText (const juce::String& text)
{
    editor->setText (text, false);
}

juce::String TextEditComponent::getText() const
{
    return editor->getText();
}

void TextEditComponent::setTextToShowWhenEmpty (const juce::String& text)
{
    editor->getEditor().setTextToShowWhenEmpty (text, juce::Colours::grey);
}

juce::String TextEditComponent::getTextToShowWhenEmpty() const
{
    return editor->getEditor().getTextToShowWhenEmpty();
}

void TextEditComponent::hideEditor()
{
    setVisible (false);
}

void TextEditComponent::selectAll()
{
    editor->getEditor().selectAll();
}

void TextEditComponent::selectFileNamePart()
{
    auto& inner = editor->getEditor();
    const auto text = inner.getText();
    const int dot = text.lastIndexOfChar ('.');
    inner.setHighlightedRegion ({ 0, dot >= 0 ? dot : text.length() });
}

void TextEditComponent::setTypeAheadSource (QLDatabaseController* database, const juce::String& field)
{
    typeAheadDatabase = database;
    typeAheadField = field;
}

void TextEditComponent::focusEditor()
{
    editor->getEditor().grabKeyboardFocus();
}

void TextEditComponent::resized()
{
    const int editorWidth = juce::jmax (0, getWidth() - 16);
    const int editorHeight = juce::jmax (0, getHeight() - 27);
    // Measured from the bottom, so a field too low for the editor keeps it 12 pixels above its
    // lower edge.
    editor->setBounds (8, getHeight() - editorHeight - 12, editorWidth, editorHeight);
    updateOutline();
}

void TextEditComponent::updateOutline()
{
    if (outlineShaper == nullptr)
        return;

    repaint();
    // The shadow follows the shape; the next paint renders it for the new one.
    shadowImage = {};
    // Replaced, not appended to: a layout repeated at the same size gives the same single bubble.
    auto bubble = outlineShaper (getLocalBounds(), editor->getBounds());
    outline = std::move (bubble.outline);
    arrowTip = bubble.arrowTip;
}

void TextEditComponent::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // The blur is the expensive part of a paint; the image is kept until the next layout changes
    // the shape.
    if (shadowImage.isNull())
    {
        shadowImage = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics shadowGraphics (shadowImage);
        juce::DropShadow (juce::Colours::black.withAlpha (0.7f), 8, { 0, 2 }).drawForPath (shadowGraphics, outline);
    }

    g.drawImageAt (shadowImage, 0, 0);
    g.setColour (juce::Colour::greyLevel (0.23f).withAlpha (0.9f));
    g.fillPath (outline);
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.strokePath (outline, juce::PathStrokeType (2.0f));
}
