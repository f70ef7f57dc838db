/*
 * Opens the lyrics window at its preferred size, held within the primary display's user area, and
 * passes text to and from the lyrics component it hosts. If no primary display is reported, a 1280
 * x 800 area stands in.
 */
#include "widgets/components/lyrics/LyricWindow.h"

#include "app/preferences/QLApplication.h"
#include "platform/displays/QLDialogPlacement.h"
#include "widgets/components/lyrics/LyricViewPortContent.h"
#include "widgets/components/lyrics/QLJuceLyrics.h"

LyricWindow::LyricWindow()
    : juce::DocumentWindow (juce::translate ("Lyrics"), juce::Colours::black, juce::DocumentWindow::allButtons, true)
{
    setTitleBarHeight (18);

    juce::Rectangle<int> area (0, 0, 1280, 800);
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        area = display->userArea;

    const auto titleBar = getTitleBarHeight();
    const auto app = QLApplication::getInstance();
    // The outer jmax keeps the upper limit at 200 or more, as jlimit needs its lower bound not to
    // exceed its upper one.
    const auto maxHeight = juce::jmax (200, area.getHeight() - titleBar);
    const auto width = juce::jlimit (200, juce::jmax (200, area.getWidth()), app->getIntPreference ("lyricsWidth", 400));
    const auto height = juce::jlimit (200, maxHeight, app->getIntPreference ("lyricsHeight", 250));

    lyrics = new QLJuceLyrics();
    lyrics->setSize (width, height);
    // The window takes ownership, so the raw pointer stays valid while this content is set. It
    // also fits itself to the content, which therefore gets its size first.
    setContentOwned (lyrics, true);
    setResizable (true, true);
    setResizeLimits (200, 200, juce::jmax (200, area.getWidth()), maxHeight);
    setSize (width, height);
    QLDialogPlacement::centreOver (*this, QLDialogPlacement::dialogParent());
}

LyricWindow::~LyricWindow() = default;

void LyricWindow::setLyrics (const juce::String& text)
{
    lyrics->setLyrics (text);
}

juce::String LyricWindow::getText() const
{
    return lyrics->getContent().getText();
}
