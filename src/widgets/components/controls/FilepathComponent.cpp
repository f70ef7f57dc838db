/*
 * Shows a path right-aligned to the component, or from the left edge when it is too wide, and
 * finds the folder under the mouse by measuring the segments. Mouse events store the x position
 * and ask for a repaint, and the hover state is worked out while painting. A press measures again
 * and passes the path up to the hovered folder to resolveAndReport(), which maps it onto the
 * reference path for the listeners.
 */
#include "widgets/components/controls/FilepathComponent.h"

FilepathComponent::FilepathComponent()
{
    setRepaintsOnMouseActivity (true);
}

void FilepathComponent::setPath (const juce::String& path)
{
    segments.clear();
    const int n = path.length();
    int start = 0;
    // Every separator after the first character ends a segment; the last character ends the
    // last one and belongs to it.
    for (int k = 1; k < n; ++k)
    {
        const auto c = path[k];
        if (c == '/' || c == '\\' || k == n - 1)
        {
            const int end = k == n - 1 ? n : k;
            segments.add (path.substring (start, end));
            start = end;
        }
    }
    if (start < n)
        segments.add (path.substring (start));   // a one-character path

    // Kept for the text's left edge, which painting and hit testing must compute alike.
    textWidth = juce::roundToInt (font.getStringWidthFloat (path));
    repaint();
}

void FilepathComponent::addListener (FilepathComponentListener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

// Adds up each segment that starts left of the mouse, and keeps the sum only if a clickable
// segment is hit. With segments 30, 40 and 50 wide in a width of 200, they start at 80, 110 and
// 150; the mouse at 130 gives the first two. After mouseExit() the position is -1, so nothing
// matches.
void FilepathComponent::findHoveredSegment()
{
    hovering = false;
    hoveredPrefix = {};
    float x = (float) juce::jmax (0, getWidth() - textWidth);
    for (int i = 0; i < segments.size(); ++i)
    {
        const float w = font.getStringWidthFloat (segments[i]);
        if (x < (float) mouseX)
            hoveredPrefix += segments[i];
        const bool clickable = i > 0 && ! (protectLastSegment && i == segments.size() - 1);
        if (clickable && x < (float) mouseX && (float) mouseX < x + w)
            hovering = true;
        x += w;
    }
    if (! hovering)
        hoveredPrefix = {};
}

void FilepathComponent::paint (juce::Graphics& g)
{
    findHoveredSegment();
    g.setFont (font);

    const int x0 = juce::jmax (0, getWidth() - textWidth);
    const auto path = getPath();
    int restX = x0;
    if (hoveredPrefix.isNotEmpty())
    {
        g.setColour (findColour (juce::TextEditor::highlightedTextColourId));
        const int prefixWidth = juce::roundToInt (font.getStringWidthFloat (hoveredPrefix));
        g.drawText (hoveredPrefix, x0, 0, prefixWidth + 1, getHeight(), juce::Justification::centredLeft, false);
        restX += prefixWidth;
    }
    g.setColour (findColour (juce::Label::textColourId));
    // Joined, the segments equal the path, so skipping the prefix's length leaves exactly the part
    // not yet drawn.
    g.drawText (path.substring (hoveredPrefix.length()), restX, 0, juce::jmax (0, getWidth() - restX) + textWidth,
                getHeight(), juce::Justification::centredLeft, false);
}

void FilepathComponent::mouseEnter (const juce::MouseEvent& e)
{
    mouseX = e.x;
    repaint();
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void FilepathComponent::mouseMove (const juce::MouseEvent& e)
{
    mouseX = e.x;
    repaint();
}

void FilepathComponent::mouseExit (const juce::MouseEvent&)
{
    mouseX = -1;
    repaint();
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void FilepathComponent::mouseDown (const juce::MouseEvent& e)
{
    // The hover state is what the last paint saw; measure again in case no paint came between.
    mouseX = e.x;
    findHoveredSegment();
    if (hovering && hoveredPrefix.isNotEmpty())
        resolveAndReport (hoveredPrefix);
}

void FilepathComponent::resolveAndReport (const juce::String& prefix)
{
    auto p = prefix;
    if (p.length() > 2 && p[1] == ':' && p[2] == '\\')
        p = p.substring (3);   // a Windows drive: the reference path has its own root
    // Only the prefix is converted, so a match relies on the reference path using "/".
    p = p.replace ("\\", "/");

    juce::StringArray tokens;
    tokens.addTokens (p, "/", "\"");

    // The longest run of trailing folders that the reference path also contains.
    juce::String suffix;
    // Grows from the last folder backwards: "D:\Lib\Drums" against
    // "/Volumes/Audio/Lib/Drums/Kick.wav" gives "/Drums", then "/Lib/Drums".
    for (int i = tokens.size(); --i >= 0;)
    {
        const auto grown = "/" + tokens[i] + suffix;
        if (! referencePath.contains (grown))
            break;
        suffix = grown;
    }

    if (suffix.isEmpty())
    {
        juce::Logger::writeToLog ("Pathname search not found:" + p);
        jassertfalse;
        return;
    }

    // Everything before the match comes from the reference path: in that example the match is at
    // 14, and the result is "/Volumes/Audio/Lib/Drums".
    const int at = referencePath.indexOf (suffix);
    const auto result = at == 0 ? suffix : referencePath.substring (0, at) + suffix;
    for (auto* l : listeners)
        l->pathChanged (result);
}
