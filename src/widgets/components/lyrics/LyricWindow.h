#pragma once

#include "QLJuce.h"

class QLJuceLyrics;

/** The "Lyrics" window: the lyrics of the current record over a dark gradient, with a box that
    searches the library's lyrics. Sized from the preferences "lyricsWidth" and "lyricsHeight"
    within the main display's user area. The main content creates it once and shows or hides
    it; its close button only hides it. */
class LyricWindow : public juce::DocumentWindow
{
public:
    LyricWindow();
    ~LyricWindow() override;

    /** Shows these lyrics. */
    void setLyrics (const juce::String& text);
    /** The same as setLyrics. */
    void setText (const juce::String& text)  { setLyrics (text); }
    juce::String getText() const;

    QLJuceLyrics& getLyrics() const noexcept  { return *lyrics; }

    void closeButtonPressed() override  { setVisible (false); }

private:
    QLJuceLyrics* lyrics = nullptr;

    JUCE_DECLARE_NON_COPYABLE (LyricWindow)
};
