#pragma once

#include "QLJuce.h"
#include "network/catalogue/TunequillHolders.h"
#include "waveform/animation/QLAnimatable.h"

#include <functional>

class QLProgressBarLF;

namespace TunequillHelpers
{
/** The window "Tunequill Playlists": hides on close and calls its close callback. */
class TunequillWindow : public juce::DocumentWindow
{
public:
    TunequillWindow();
    void closeButtonPressed() override;
    std::function<void()> closeCallback;
};

/** The rows of the call-out track list: artwork (fetched once per picture number through the
    connector on a transfer of its own, cached), title and description. */
class TQValueTreeModel : public juce::ListBoxModel
{
public:
    explicit TQValueTreeModel (juce::ValueTree tracks) : trackTree (tracks) {}
    int getNumRows() override  { return trackTree.getNumChildren(); }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;

    /** The row's artwork (null without one); fetches it the first time. */
    juce::Image artworkFor (int row);
    int getNumFetches() const noexcept  { return fetches; }

private:
    juce::ValueTree trackTree;
    juce::HashMap<int, juce::Image> artwork { 101 };
    int fetches = 0;
};
}

/** The progress panel that slides in while a playlist is imported. */
class QLTunequillProgress : public juce::Component,
                            private juce::Button::Listener
{
public:
    QLTunequillProgress (const juce::String& title, std::function<void()> cancelCallback);
    ~QLTunequillProgress() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void setProgress (double fraction)  { progress = fraction; }
    double getProgress() const noexcept { return progress; }
    void clickCancel()                  { buttonClicked (&cancelButton); }

private:
    void buttonClicked (juce::Button*) override;

    std::unique_ptr<QLProgressBarLF> lookAndFeel;
    double progress = 0.0;
    juce::ProgressBar bar { progress };
    juce::TextButton cancelButton { "Cancel" };
    juce::Label titleLabel { "playlist" };
    std::function<void()> cancel;
};

/** The catalogue's windows and views behind a connection's holder. */
class QLTunequillViews : public juce::Component,
                         public TunequillHelpers::TunequillHolders::Views
{
public:
    explicit QLTunequillViews (TunequillHelpers::TunequillHolders& holder);
    ~QLTunequillViews() override;

    void showProgress (const TunequillHelpers::PlaylistImport&, lua_State*, int onShownReference) override;
    void setProgress (double fraction) override;
    void finishProgress() override;
    void showPlaylists (lua_State*, int itemIndex) override;
    void showTracks (lua_State*, int treeIndex) override;

    void resized() override;

    TunequillHelpers::TunequillWindow* getWindow() const noexcept  { return window.get(); }
    juce::TreeView* getPlaylistsView() const noexcept                { return playlistsView.get(); }
    QLTunequillProgress* getProgressPanel() const noexcept           { return progressPanel.get(); }

    /** Where a new panel of the height aims: the mouse's y less half the height, within 5 and
        height - panel height - 5. */
    int progressTargetY (int mouseY, int panelHeight) const;

    /** Runs the track list's call-out modally; tests replace it. */
    static std::function<void (juce::CallOutBox&)>& callOutRunner();

    /** Installs the views factory of every new holder. */
    static void install();

private:
    void callLua (int reference, bool release);

    TunequillHelpers::TunequillHolders& holder;
    std::unique_ptr<TunequillHelpers::TunequillWindow> window;
    std::unique_ptr<juce::TreeView> playlistsView;
    std::unique_ptr<QLTunequillProgress> progressPanel;
    juce::DropShadowEffect shadow;
    QLAnimatableJuggler<juce::Component>::Ptr juggler;
    bool closing = false;
};
