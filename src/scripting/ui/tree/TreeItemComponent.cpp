/*
 * Draws one row of the script tree and places its buttons. The constructor decides once, from the
 * item's properties, whether the row gets buttons; their clicks call back into the item. resized()
 * stores the text's left edge in the item, and paint() reads it from there, so layout has to come
 * before drawing. Mouse events on the row are passed to the tree view's content component in that
 * component's coordinates.
 */
#include "scripting/ui/tree/TreeItemComponent.h"

#include "app/branding/QLCustomization.h"
#include "scripting/ui/tree/LuaTreeViewItem.h"

namespace
{
// The folder and playlist icons, taken from the customisation while they are still empty.
juce::Path& treeIcon (const char* name)
{
    // Shared by all rows, so a loaded icon is fetched once; one that came back empty is asked for
    // again at the next paint. Any name but "folder" uses the playlist slot.
    static juce::Path folder, playlist;
    auto& icon = std::strcmp (name, "folder") == 0 ? folder : playlist;
    if (icon.isEmpty())
        icon = QLCustomization::getInstance()->getPath (name);
    return icon;
}

juce::Path treeDownloadPath()
{
    // The arrow's tip has the smallest y, so as written it points up; half a turn makes it point
    // down. The turn is about the origin and makes the coordinates negative, which does not matter
    // because the button fits the image to its bounds.
    auto p = juce::Drawable::parseSVGPath ("M8.621,21.05L14.828 21.05 14.828 33.245 27.553 33.245 27.553 21.36 33.76 21.36 21.345 8.637 z");
    p.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi));
    return p;
}

juce::Path treeInfoPath()
{
    juce::Path p;
    p.addPath (juce::Drawable::parseSVGPath ("M225,180h47v170h-47z"));
    p.addPath (juce::Drawable::parseSVGPath ("M220,122a28.5,22 0 1,0 57,0a28.5,22 0 1,0 -57,0z"));
    juce::Path ring;
    ring.addEllipse (100.0f, 40.0f, 300.0f, 300.0f);
    // Turns the circle of radius 150 into a band from radius 138 to 162. JUCE allows the same path
    // as source and destination here.
    juce::PathStrokeType (24.0f).createStrokedPath (ring, ring);
    p.addPath (ring);
    return p;
}

std::unique_ptr<juce::DrawableButton> treeButton (const char* name, const juce::String& tooltip, const juce::Path& icon)
{
    auto button = std::make_unique<juce::DrawableButton> (name, juce::DrawableButton::ImageFitted);
    juce::DrawablePath normal, down;
    normal.setPath (icon);
    normal.setFill (juce::Colour (0xffd3d3d3).darker (0.3f));
    normal.setStrokeFill (juce::Colours::black);
    normal.setStrokeThickness (1.0f);
    down.setPath (icon);
    down.setFill (juce::Colour (0xffffa500));
    // The button copies the drawables, so the locals may go out of scope. The first two arguments
    // are the normal and the mouse-over image, which look the same.
    button->setImages (&normal, &normal, &down);
    button->setTooltip (tooltip);
    return button;
}
}

TreeItemComponent::TreeItemComponent (LuaTreeViewItem& owner) : item (owner)
{
    // Folder rows leave both button pointers null, which resized() relies on.
    if (! item.isPlaylist())
        return;

    downloadButton = treeButton ("downloadbutton", TRANS ("Download the playlist locally."), treeDownloadPath());
    infoButton = treeButton ("infoButton", TRANS ("Show the tracks in the playlist."), treeInfoPath());
    downloadButton->onClick = [this] { item.downloadPlaylist(); };
    infoButton->onClick = [this] { item.showPlaylist(); };
    addAndMakeVisible (*downloadButton);
    addAndMakeVisible (*infoButton);
}

void TreeItemComponent::paint (juce::Graphics& g)
{
    // The item height of 22 gives an icon width of 14.
    const int iconWidth = juce::jmin (18, item.getItemHeight() - 8);
    const auto& icon = treeIcon (item.isPlaylist() ? "playlist" : "folder");
    if (! icon.isEmpty())
    {
        const juce::Rectangle<float> area (4.0f, 3.5f, (float) iconWidth, (float) getHeight() - 6.0f);
        // Icons larger than the area shrink to fit; smaller ones keep their size and are centred.
        const auto placement = juce::RectanglePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
        g.setColour (juce::Colour (item.isPlaylist() ? 0xff8db3ed : 0xffaab1d7));
        g.fillPath (icon, placement.getTransformToFit (icon.getBounds(), area));
    }

    // An item outside any tree has no view and is drawn as enabled.
    const auto* view = item.getOwnerView();
    g.setColour (view == nullptr || view->isEnabled() ? juce::Colours::white : juce::Colours::white.darker (0.5f));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawFittedText (item.getRowText(), item.textOffset, 0, getWidth() - item.textOffset, getHeight(),
                      juce::Justification::centredLeft, 1, 0.8f);
}

void TreeItemComponent::resized()
{
    // At a height of 22 this is 14 + 8 = 22: the icon spans 4 to 18, and a gap of 4 follows before
    // the text.
    item.textOffset = juce::jmin (18, item.getItemHeight() - 8) + 8;
    if (downloadButton != nullptr)
    {
        // In a row 200 wide the download button covers 172 to 195 and the info button 147 to 170.
        downloadButton->setBounds (getWidth() - 5 - 23, 0, 23, 23);
        infoButton->setBounds (getWidth() - 30 - 23, 0, 23, 23);
    }
}

// Clicks on the row itself belong to the tree view (selection, opening, dragging).
void TreeItemComponent::mouseDown (const juce::MouseEvent& e)
{
    // The item has no view while it is outside a tree; the click is then dropped.
    if (auto* view = item.getOwnerView())
        view->getViewport()->getViewedComponent()->mouseDown (e.getEventRelativeTo (view->getViewport()->getViewedComponent()));
}

void TreeItemComponent::mouseUp (const juce::MouseEvent& e)
{
    if (auto* view = item.getOwnerView())
        view->getViewport()->getViewedComponent()->mouseUp (e.getEventRelativeTo (view->getViewport()->getViewedComponent()));
}

void TreeItemComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (auto* view = item.getOwnerView())
        view->getViewport()->getViewedComponent()->mouseDoubleClick (e.getEventRelativeTo (view->getViewport()->getViewedComponent()));
}

void TreeItemComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* view = item.getOwnerView())
        view->getViewport()->getViewedComponent()->mouseDrag (e.getEventRelativeTo (view->getViewport()->getViewedComponent()));
}
