#pragma once

#include "QLJuce.h"
#include "tags/suggest/TypeaheadEditor.h"
#include "widgets/lookandfeel/QLLookAndFeel.h"

#include <functional>

/** The floating field editor's text field: a white rounded background on a dark translucent
    ground, no outline, a light grey selection. */
class TextEditLookAndFeel : public QLLookAndFeel
{
public:
    TextEditLookAndFeel();

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}

    int getOutlineWidth() const noexcept  { return outlineWidth; }

private:
    juce::Path background;
    int outlineWidth = 0;
};

/** The floating field editor of the results list: a type-ahead editor inside a dark speech bubble
    with a drop shadow, the bubble's arrow pointing up from the middle of the top edge. It reports
    Return, Escape and a loss of focus (checked every 200 ms while it lives) to its owner, and
    takes a field's word list in place of the spelling completions. Clicks outside the bubble
    pass through it. The owner (the results list's in-place editing) owns it and puts it on the
    desktop over the cell.

    The bubble's shape is drawn up by the metadata library, which stands above this one: it installs
    outlineShaper at start-up (TextEditComponentOutline::install()). Until then a layout places
    the editor and leaves the outline as it was. */
class TextEditComponent : public juce::Component,
                          private juce::Timer
{
public:
    /** The flag asks the inner editor for suggestions while the user types. */
    explicit TextEditComponent (bool typeAhead);
    ~TextEditComponent() override;

    /** The inner editor sits 8 pixels in from the left and right, 15 below the top and 12 above the
        bottom (no size below 0); then the outline is rebuilt. */
    void resized() override;

    /** The cached drop shadow (rendered again when it has been dropped), then the bubble filled
        dark and translucent and stroked in white. */
    void paint (juce::Graphics& g) override;

    /** Rebuilds the bubble around the inner editor's current bounds through outlineShaper and
        drops the cached shadow; without a shaper it changes nothing. */
    void updateOutline();

    /** Inside the outline only (tolerance 1), so the transparent corners let clicks through. */
    bool hitTest (int x, int y) override;
    void handleCommandMessage (int commandId) override;
    void inputAttemptWhenModal() override;

    /** The identifier of the command message juce's call-out box dismisses itself with. */
    static constexpr int dismissCommandId = 0x4f83a04b;

    //==============================================================================================
    /** The editor lost the keyboard focus; called on every 200 ms tick while it stays elsewhere. */
    std::function<void()> onFocusLost;
    /** Escape without a list: after the component has been hidden. */
    std::function<void()> onEscape;
    /** Return, with the text entered. */
    std::function<void (const juce::String&)> onReturn;

    void setFontHeight (float height);
    float getFontHeight() const noexcept  { return fontHeight; }
    /** Sets the text with a change notification. */
    void setText (const juce::String& text);
    juce::String getText() const;
    /** Completions from these words (a copy) in place of the spelling service's. */
    void setTypeAheadWords (const juce::StringArray& words);
    /** Shows the text greyed while the editor is empty (several rows with different values). */
    void setTextToShowWhenEmpty (const juce::String& text);
    juce::String getTextToShowWhenEmpty() const;
    /** The list closes, then the component hides; the owner keeps it to show again or replace. */
    void hide();
    void selectAll();
    void selectNameWithoutExtension();
    /** Gives the inner editor the keyboard focus. */
    void focusEditor();

    TypeaheadEditor& getEditor() noexcept                  { return *editor; }
    TextEditLookAndFeel& getTextLookAndFeel() noexcept     { return *lookAndFeel; }
    const juce::Path& getOutline() const noexcept          { return outline; }
    const juce::Image& getShadowImage() const noexcept     { return shadowImage; }
    juce::Point<float> getArrowTip() const noexcept        { return arrowTip; }

    /** The bubble's outline and the point its arrow rises to, in the component's coordinates. */
    struct Bubble
    {
        juce::Path outline;
        juce::Point<float> arrowTip;
    };

    /** Shapes the bubble for the component's local bounds around the inner editor's bounds; null
        until the metadata library installs it. */
    static Bubble (*outlineShaper) (juce::Rectangle<int> localBounds, juce::Rectangle<int> editorBounds);

private:
    void timerCallback() override;

    std::unique_ptr<TextEditLookAndFeel> lookAndFeel;
    std::unique_ptr<TypeaheadEditor> editor;
    float fontHeight = 15.0f;
    juce::Path outline;
    juce::Image shadowImage;
    juce::Point<float> arrowTip;

    JUCE_DECLARE_NON_COPYABLE (TextEditComponent)
};
