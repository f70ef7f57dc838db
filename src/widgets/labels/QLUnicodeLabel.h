#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>
#include <memory>

class QLUnicodeLabelInternal;

/** A label the user edits in place (names and short texts in the browser and spotting views):
    one single-line editor that fills it. Listeners hear of every text change and of Return,
    last registered first; Return also takes the focus away from the editor and fires
    returnSignal, Escape fires escapeSignal and leaves the focus where it is. */
class QLUnicodeLabel : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void unicodeLabelTextChanged (QLUnicodeLabel&) = 0;
        virtual void unicodeLabelReturnPressed (QLUnicodeLabel&) = 0;
    };

    explicit QLUnicodeLabel (const juce::String& name = {});
    ~QLUnicodeLabel() override;

    void addListener (Listener*);
    void removeListener (Listener*);

    juce::String getText() const;
    void setText (const juce::String& text, bool notify);
    QLUnicodeLabelInternal& getEditor() noexcept  { return *editor; }

    /** The grey hint shown while the text is empty. */
    void setTextToShowWhenEmpty (const juce::String& text);
    /** Gives the editor the keyboard focus with all its text selected. */
    void showEditor();

    /** Called by the editor on every change of its text. */
    void editorTextChanged();
    /** Called by the editor on Return: focus to the top-level window, listeners, then the signal. */
    void editorReturnPressed();

    boost::signals2::signal<void()> returnSignal;
    boost::signals2::signal<void()> escapeSignal;

    void resized() override;

private:
    std::unique_ptr<QLUnicodeLabelInternal> editor;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE (QLUnicodeLabel)
};
