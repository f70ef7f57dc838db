#pragma once

#include "QLJuce.h"

#include <functional>

/**
    The floating UCS category editor of the results list: the user types a category (in the
    list's language) and commits it to the selected rows. The results list model owns one at a
    time and puts it on the desktop over the clicked cell.

    So far this is the editor and its callbacks, which the suggestion list of the UCS category
    subsystem completes: while it has the focus a 200 ms timer runs, the hook that list will use
    to refresh its suggestions. Message thread only.
*/
class UCSTypeAheadEditor : public juce::Component,
                           private juce::Timer
{
public:
    static constexpr int suggestionIntervalMs = 200;

    /** The flags are the UCS subsystem's (0 for the results list); the language picks the
        localised category columns, empty for the plain ones. */
    UCSTypeAheadEditor (int flags, const juce::String& language);
    ~UCSTypeAheadEditor() override;

    /** Escape in the editor. */
    std::function<void()> onDismiss;
    /** The editor lost the keyboard focus. */
    std::function<void()> onFocusLost;
    /** Return: the owner reads the text (getText) and applies it. */
    std::function<void()> onCommit;
    /** A choice that sets several fields at once: children with "name" and "value". */
    std::function<void (const juce::ValueTree& fieldValues)> onFieldValues;

    void setFontSize (float size);
    float getFontSize() const noexcept  { return fontSize; }
    void setText (const juce::String& text);
    juce::String getText() const;
    /** Shown greyed while the editor is empty: several rows with different values. */
    void setMixedValuesText (const juce::String& text);
    juce::String getMixedValuesText() const;
    juce::String getLanguage() const  { return language; }

    /** Hides the editor and stops its timer; it is kept for the owner to replace. */
    void hideEditor();
    /** Gives the inner editor the focus and starts the 200 ms timer. */
    void takeFocusAndStartTimer();
    bool isSuggestionTimerRunning() const  { return isTimerRunning(); }

    juce::TextEditor& getTextEditor() noexcept  { return editor; }

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    juce::TextEditor editor;
    juce::String language;
    float fontSize = 15.0f;

    JUCE_DECLARE_NON_COPYABLE (UCSTypeAheadEditor)
};
