#include "network/QLTunequillViews.h"
#include "widgets/picturecodec/QLFreeImageCodec.h"

#include "network/catalogue/QLDaemonConnector.h"
#include "platform/displays/QLDialogPlacement.h"
#include "scripting/binding/LuaUtils.h"
#include "scripting/modules/LuaValueTree.h"
#include "scripting/ui/tree/LuaTreeViewItem.h"
#include "widgets/lookandfeel/QLProgressBarLF.h"

#include <lua.hpp>

namespace TunequillHelpers
{
TunequillWindow::TunequillWindow()
    : juce::DocumentWindow ("Tunequill Playlists", juce::Colour (0xff5c686e), juce::DocumentWindow::closeButton, true)
{
    setResizable (true, true);
    const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    setResizeLimits (500, 200, juce::jmax (500, area.getWidth()), juce::jmax (200, area.getHeight()));
}

void TunequillWindow::closeButtonPressed()
{
    setVisible (false);
    if (closeCallback)
        closeCallback();
}

juce::Image TQValueTreeModel::artworkFor (int row)
{
    const auto track = trackTree.getChild (row);
    const int picture = (int) track.getProperty ("_PictureLink", 0);
    if (picture <= 0)
        return {};
    if (artwork.contains (picture))
        return artwork[picture];

    // A transfer of its own: painting never resets a request of the script.
    ++fetches;
    const auto response = QLDaemonConnector::getInstance()->getResourceData (
        track.getProperty ("Custom_AlbumArtworkUrl").toString(), {}, true);
    if (response.status != 200 || response.data == nullptr || response.data->getSize() == 0)
        return {};   // tried again at the next paint
    auto image = decodeImage (response.data->getData(), response.data->getSize());
    if (image.isValid())
        artwork.set (picture, image);
    return image;
}

void TQValueTreeModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    const auto colour = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ListBox::textColourId);
    g.setColour (colour);
    g.setFont (juce::Font (14.0f, juce::Font::bold));

    const auto track = trackTree.getChild (row);
    if (auto image = artworkFor (row); image.isValid())
        g.drawImageWithin (image, 0, 0, 64, 64, juce::RectanglePlacement::centred);

    g.drawText (track.getProperty ("TrackTitle").toString(), 70, 0, width - 70, height,
                juce::Justification::topLeft, true);
    g.setFont (juce::Font (14.0f));
    g.setColour (colour.withMultipliedAlpha (0.8f));
    g.drawFittedText (track.getProperty ("Description").toString(), 70, 16, width - 70, height - 16,
                      juce::Justification::topLeft, 3, 1.0f);
}
}

//==============================================================================
QLTunequillProgress::QLTunequillProgress (const juce::String& title, std::function<void()> cancelCallback)
    : lookAndFeel (std::make_unique<QLProgressBarLF>()), cancel (std::move (cancelCallback))
{
    bar.setLookAndFeel (lookAndFeel.get());
    bar.setOpaque (false);
    cancelButton.setLookAndFeel (lookAndFeel.get());
    cancelButton.addListener (this);
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    // Dark on the panel's near-white, whatever the program's label colour.
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xff323030));
    addAndMakeVisible (bar);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (titleLabel);
}

QLTunequillProgress::~QLTunequillProgress()
{
    bar.setLookAndFeel (nullptr);
    cancelButton.setLookAndFeel (nullptr);
}

void QLTunequillProgress::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xfff9f9f9));
    g.fillRoundedRectangle (5.0f, 5.0f, (float) getWidth() - 10.0f, (float) getHeight() - 10.0f, 6.0f);
}

void QLTunequillProgress::resized()
{
    const int w = getWidth(), h = getHeight();
    bar.setBounds (w - 210, h / 2 - 4, 110, 8);
    cancelButton.setBounds (w - 100, h / 2 - 12, 90, 22);
    titleLabel.setBounds (20, h / 2 - 12, w - 20, 24);
}

void QLTunequillProgress::buttonClicked (juce::Button* button)
{
    if (button != &cancelButton)
        return;
    QLDaemonConnector::getInstance()->cancel();
    if (cancel)
        cancel();
}

//==============================================================================
QLTunequillViews::QLTunequillViews (TunequillHelpers::TunequillHolders& owner)
    : holder (owner), juggler (QLAnimatableJuggler<juce::Component>::getInstance())
{
}

QLTunequillViews::~QLTunequillViews()
{
    closing = true;   // the state is being closed: no more calls into it
    juggler->removeAll();
    window.reset();
    juggler = nullptr;
    progressPanel.reset();
    playlistsView.reset();
}

std::function<void (juce::CallOutBox&)>& QLTunequillViews::callOutRunner()
{
    static std::function<void (juce::CallOutBox&)> runner = [] (juce::CallOutBox& box) { box.runModalLoop(); };
    return runner;
}

void QLTunequillViews::install()
{
    TunequillHelpers::TunequillHolders::setViewsFactory ([] (TunequillHelpers::TunequillHolders& h)
                                                         { return std::make_unique<QLTunequillViews> (h); });
}

void QLTunequillViews::resized()
{
    if (playlistsView != nullptr)
        playlistsView->setBounds (getLocalBounds());
}

void QLTunequillViews::callLua (int reference, bool release)
{
    auto* L = holder.getLuaState();
    if (closing || L == nullptr || reference == LUA_NOREF || reference == LUA_REFNIL)
        return;
    lua_rawgeti (L, LUA_REGISTRYINDEX, reference);
    if (release)
        luaL_unref (L, LUA_REGISTRYINDEX, reference);
    if (lua_pcall (L, 0, 0, 0) != 0)
    {
        juce::Logger::writeToLog ("[ ERROR ] " + luaStringToText (L, -1));
        lua_pop (L, 1);
    }
}

int QLTunequillViews::progressTargetY (int mouseY, int panelHeight) const
{
    return juce::jlimit (5, juce::jmax (5, getHeight() - panelHeight - 5), mouseY - panelHeight / 2);
}

void QLTunequillViews::showProgress (const TunequillHelpers::PlaylistImport& import, lua_State*, int onShownReference)
{
    if (playlistsView != nullptr)
        playlistsView->setEnabled (false);

    progressPanel = std::make_unique<QLTunequillProgress> (import.title, [this] { finishProgress(); });
    auto* panel = progressPanel.get();
    panel->setSize (getWidth() - 50, 80);
    shadow.setShadowProperties (juce::DropShadow (juce::Colours::black.withAlpha (0.3f), 2, { 2, 2 }));
    panel->setComponentEffect (&shadow);
    panel->setAlpha (0.9f);
    panel->setTopLeftPosition (25, -panel->getHeight());
    addAndMakeVisible (panel);

    const int target = progressTargetY (getMouseXYRelative().y, panel->getHeight());
    auto* animation = new QLAnimatable<juce::Component> (panel, 0.3, QLEasing::cubicOut);
    animation->addProperty ([panel] (float y) { panel->setTopLeftPosition (25, (int) y); },
                            [panel] { return (float) panel->getY(); }, (float) target);
    animation->onComplete = [this, onShownReference] { callLua (onShownReference, true); };
    juggler->add (animation);
    juggler->restart();
}

void QLTunequillViews::setProgress (double fraction)
{
    if (progressPanel != nullptr)
        progressPanel->setProgress (fraction);
}

void QLTunequillViews::finishProgress()
{
    if (auto* panel = progressPanel.get())
    {
        auto* animation = new QLAnimatable<juce::Component> (panel, 0.5, QLEasing::power8In);
        animation->addProperty ([panel] (float x) { panel->setTopLeftPosition ((int) x, panel->getY()); },
                                [panel] { return (float) panel->getX(); }, (float) getWidth());
        animation->addProperty ([panel] (float a) { panel->setAlpha (a); }, [panel] { return panel->getAlpha(); }, 0.0f);
        juce::Component::SafePointer<juce::Component> safePanel (panel);
        animation->onComplete = [this, safePanel] { if (safePanel != nullptr) removeChildComponent (safePanel.getComponent()); };
        juggler->add (animation);
        juggler->restart();
    }
    if (playlistsView != nullptr)
        playlistsView->setEnabled (true);
}

void QLTunequillViews::showPlaylists (lua_State* L, int itemIndex)
{
    if (window == nullptr)
    {
        getProperties().set ("disableAsyncLayerBackedView", true);
        window = std::make_unique<TunequillHelpers::TunequillWindow>();
        window->closeCallback = [this]
        {
            auto* state = holder.getLuaState();
            if (closing || state == nullptr)
                return;
            lua_getglobal (state, "playlistWindowClosedPressed");
            if (lua_isfunction (state, -1))
            {
                if (lua_pcall (state, 0, 0, 0) != 0)
                    juce::Logger::writeToLog ("[ ERROR ] " + luaStringToText (state, -1));
            }
            lua_settop (state, 0);
        };
        setSize (600, 300);
        window->setContentNonOwned (this, true);
        resized();
    }
    if (playlistsView == nullptr)
    {
        playlistsView = std::make_unique<juce::TreeView> ("tqplaylists");
        playlistsView->setColour (juce::TreeView::backgroundColourId, juce::Colour (0xff373737));
        playlistsView->setColour (juce::TreeView::selectedItemBackgroundColourId, juce::Colour (0xff5e3737));
        playlistsView->setIndentSize (15);
        addAndMakeVisible (*playlistsView);
        resized();
    }

    juce::TreeViewItem* root = nullptr;
    if (itemIndex >= 1 && lua_isuserdata (L, itemIndex))
        root = LuaClassBinder<LuaTreeViewItem>::check (L, itemIndex);
    playlistsView->setRootItem (root);
    playlistsView->setRootItemVisible (false);
    if (root != nullptr)
        root->setOpen (true);

    window->setSize (600, 300);
    QLDialogPlacement::centreOver (*window, QLDialogPlacement::dialogParent());
    window->setVisible (true);
    window->toFront (true);
}

void QLTunequillViews::showTracks (lua_State* L, int treeIndex)
{
    if (playlistsView == nullptr || treeIndex < 1 || ! lua_isuserdata (L, treeIndex))
        return;
    auto* tracks = LuaClassBinder<LuaValueTree>::check (L, treeIndex);

    auto model = std::make_unique<TunequillHelpers::TQValueTreeModel> (tracks->tree);
    auto list = std::make_unique<juce::ListBox> ("tqtracks", model.get());
    list->setRowHeight (70);
    list->setSize (juce::jmax (0, playlistsView->getWidth() - 100), juce::jmax (0, playlistsView->getHeight() - 50));

    const auto area = playlistsView->getScreenBounds().reduced (50);
    juce::CallOutBox box (*list, area.withSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight())), nullptr);
    callOutRunner() (box);
}
