#pragma once

#include "QLJuce.h"
#include "tags/services/TypeaheadEditor.h"

#include <functional>

class QLDatabaseController;

/** The floating field editor of the results list: a type-ahead editor inside a dark speech bubble
    with a drop shadow, the bubble's arrow pointing up from the middle of the top edge. The owner
    (the results list's in-place editing) owns it and puts it on the desktop over the cell.

    So far this is its frame: the inner editor, the layout and the painting of the bubble. The
    bubble's shape is drawn up by the metadata library, which stands above this one: it installs
    outlineShaper at start-up (TextEditComponentOutline::install()). Until then a layout places
    the editor and leaves the outline as it was. */
class TextEditComponent : public juce::Component
{
public:
    /** The flag asks the inner editor for suggestions while the user types. */
    explicit TextEditComponent (bool typeAhead);

    /** The inner editor sits 8 pixels in from the left and right, 15 below the top and 12 above the
        bottom (no size below 0); then the outline is rebuilt. */
    void resized() override;

    /** The cached drop shadow (rendered again when it has been dropped), then the bubble filled
        dark and translucent and stroked in white. */
    void paint (juce::Graphics& g) override;

    /** Rebuilds the bubble around the inner editor's current bounds through outlineShaper and
        drops the cached shadow; without a shaper it changes nothing. */
    void updateOutline();

    //==============================================================================================
    // The results list's in-place editing: the owner sets the callbacks, the text and the font,
    // puts the component on the desktop and then gives it the focus.

    /** Escape in the editor. */
    std::function<void()> onDismiss;
    /** The editor lost the keyboard focus. */
    std::function<void()> onFocusLost;
    /** Return in the editor, with the text entered. */
    std::function<void (const juce::String&)> onCommit;

    void setFontSize (float size);
    float getFontSize() const noexcept  { return fontSize; }
    void setText (const juce::String& text);
    juce::String getText() const;
    /** Shows the text greyed while the editor is empty (several rows with different values). */
    void setTextToShowWhenEmpty (const juce::String& text);
    juce::String getTextToShowWhenEmpty() const;
    /** Hides the component; it is kept for the owner to show again or replace. */
    void hideEditor();
    void selectAll();
    /** Selects the text up to its last "." (the name of a file without its extension); all of it
        when it has none. */
    void selectFileNamePart();
    /** Where the suggestions come from: the database's values of the field. Kept for the
        suggestion list of the tags subsystem; no list is shown yet. */
    void setTypeAheadSource (QLDatabaseController* database, const juce::String& field);
    QLDatabaseController* getTypeAheadDatabase() const noexcept  { return typeAheadDatabase; }
    juce::String getTypeAheadField() const                     { return typeAheadField; }
    /** Gives the inner editor the keyboard focus. */
    void focusEditor();

    TypeaheadEditor& getEditor() noexcept                  { return *editor; }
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
    std::unique_ptr<TypeaheadEditor> editor;
    float fontSize = 15.0f;
    QLDatabaseController* typeAheadDatabase = nullptr;
    juce::String typeAheadField;
    juce::Path outline;
    juce::Image shadowImage;
    juce::Point<float> arrowTip;

    JUCE_DECLARE_NON_COPYABLE (TextEditComponent)
};
