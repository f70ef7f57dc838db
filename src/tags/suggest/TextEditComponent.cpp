#include "tags/suggest/TextEditComponent.h"

TextEditComponent::Bubble (*TextEditComponent::outlineShaper) (juce::Rectangle<int>, juce::Rectangle<int>) = nullptr;

TextEditLookAndFeel::TextEditLookAndFeel()
{
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffd3d3d3));
}

void TextEditLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    // Rebuilt only for a new width: the editor's height does not change while it is shown.
    if (width != outlineWidth)
    {
        outlineWidth = width;
        background.clear();
        background.addRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 11.0f);
    }
    g.fillAll (juce::Colour::greyLevel (0.23f).withAlpha (0.9f));
    g.setColour (juce::Colours::white);
    g.fillPath (background);
}

//==================================================================================================
TextEditComponent::TextEditComponent (bool typeAhead)
    : lookAndFeel (std::make_unique<TextEditLookAndFeel>()),
      editor (std::make_unique<TypeaheadEditor> (typeAhead))
{
    setWantsKeyboardFocus (false);
    addAndMakeVisible (*editor);

    auto& inner = editor->getEditor();
    inner.setLookAndFeel (lookAndFeel.get());
    inner.setIndents (3, 3);
    // The look-and-feel's selection colour; the type-ahead editor sets its own on the field.
    inner.removeColour (juce::TextEditor::highlightColourId);

    editor->onFocusLost = [this] { if (onFocusLost) onFocusLost(); };
    editor->onEscape = [this]
    {
        exitModalState (0);
        setVisible (false);
        if (onEscape)
            onEscape();
    };
    editor->onReturn = [this] { if (onReturn) onReturn (getText()); };

    startTimer (200);
}

TextEditComponent::~TextEditComponent()
{
    stopTimer();
    editor->getEditor().setLookAndFeel (nullptr);
}

void TextEditComponent::timerCallback()
{
    if (editor->hasFocus())
        return;
    editor->dismissPopup();
    if (onFocusLost)
        onFocusLost();
}

void TextEditComponent::setFontHeight (float height)
{
    fontHeight = height;
    editor->setFontHeight ((int) height);
}

void TextEditComponent::setText (const juce::String& text)   { editor->setText (text, true); }
juce::String TextEditComponent::getText() const              { return editor->getText(); }

void TextEditComponent::setTypeAheadWords (const juce::StringArray& words)
{
    auto provider = std::make_unique<RDBProvider>();
    provider->setWords (words);
    editor->setProvider (std::move (provider));
}

void TextEditComponent::setTextToShowWhenEmpty (const juce::String& text)
{
    editor->getEditor().setTextToShowWhenEmpty (text, juce::Colours::grey);
}

juce::String TextEditComponent::getTextToShowWhenEmpty() const
{
    return editor->getEditor().getTextToShowWhenEmpty();
}

void TextEditComponent::hide()
{
    editor->dismissPopup();
    setVisible (false);
}

void TextEditComponent::selectAll()
{
    editor->getEditor().selectAll();
    editor->dismissPopup();
}

void TextEditComponent::selectNameWithoutExtension()  { editor->selectNameWithoutExtension(); }
void TextEditComponent::focusEditor()                 { editor->getEditor().grabKeyboardFocus(); }

bool TextEditComponent::hitTest (int x, int y)
{
    if (outline.isEmpty())
        return juce::Component::hitTest (x, y);
    return outline.contains ((float) x, (float) y, 1.0f);
}

void TextEditComponent::handleCommandMessage (int commandId)
{
    if (commandId != dismissCommandId)
        return juce::Component::handleCommandMessage (commandId);
    exitModalState (0);
    editor->dismissPopup();
    setVisible (false);
}

void TextEditComponent::inputAttemptWhenModal()
{
    exitModalState (0);
    setVisible (false);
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
