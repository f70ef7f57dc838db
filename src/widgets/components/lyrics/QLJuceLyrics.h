#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

class LyricViewPortContent;

/** The content of the lyrics window: a search box above the lyrics of the current record,
    which scroll vertically over a dark gradient. Return in the search box searches the
    library's lyrics through the search hook, which the application controller fills. Owned by
    its LyricWindow. */
class QLJuceLyrics : public juce::Component,
                     public juce::TextEditor::Listener
{
public:
    QLJuceLyrics();
    ~QLJuceLyrics() override;

    /** Shows these lyrics and lays them out at the available width. */
    void setLyrics (const juce::String& text);
    /** Lays the lyrics out at the viewport's width less its scroll bar, and sizes them. */
    void updateLayout();

    /** Searches the lyrics field of the open library for the text (the controller's lyrics
        search); empty while no controller is there. */
    static std::function<void (const juce::String&)>& searchLyricsHook();

    juce::TextEditor& getSearchBox() noexcept       { return *searchBox; }
    juce::Viewport& getViewport() noexcept          { return *viewport; }
    LyricViewPortContent& getContent() noexcept     { return *content; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

private:
    std::unique_ptr<juce::TextEditor> searchBox;
    std::unique_ptr<juce::Viewport> viewport;
    LyricViewPortContent* content = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLJuceLyrics)
};
