#pragma once

#include "QLJuce.h"
#include "platform/flex/QLFlexNode.h"

#include <boost/signals2.hpp>

#include <functional>
#include <memory>

class QLHelpButton;
class QLInterfaceButton;

/**
    The "General" page of the preferences window: toggles, three sliders, the table font
    chooser, the plug-in folders and the support-folder line. Every control shares the value
    object of one preference property (v5Prefs, or extraPrefs for visualizePlayHistory and
    preciseDuration), so a change is stored at once and a change made elsewhere shows at once;
    there is no OK, Apply or undo. The page lays itself out with a flexbox tree and takes the
    height of that layout plus 70, then calls onResized (the viewport around it fits itself).
    Owned by MainPrefsVP; message thread only.

    The machine's addresses (for the HTTP toggle's text) and the installed typefaces (for the
    font menu) are gathered once, in the constructor, through Sources, which tests replace.
*/
class QLPreferencesComponent : public juce::Component,
                               private juce::Button::Listener,
                               private juce::Value::Listener
{
public:
    struct Sources
    {
        /** The machine's addresses as text, the loopback first; the framework's by default. */
        std::function<juce::StringArray()> addresses;
        /** Installed typeface family names, in any order; the framework's by default. */
        std::function<juce::StringArray()> typefaces;
    };

    explicit QLPreferencesComponent (Sources sources = {});
    ~QLPreferencesComponent() override;

    /** Called at the end of every resized. */
    std::function<void()> onResized;

    /** The HTTP server toggle's text for these addresses: the upper-cased, localised caption,
        followed, while the server is also on the network, by " - localhost:8080 or
        http://<address>:8080" for the first address that is not "127.0.0.1". The one place that
        advertises the server's address. */
    static juce::String httpServerToggleText (const juce::StringArray& addresses, bool onTheNetwork = true);

    /** What "Copy Token" does: puts the HTTP server's token on the clipboard. The network
        subsystem, above this library, installs it; until then the button does nothing. */
    static std::function<void()> copyHttpServerToken;

    /** The HTTP server's state text (why it is not running while switched on; empty while it
        listens), shown after the toggle's caption and as its tooltip. Installed by the network
        subsystem like the token's copy; until then nothing is shown. */
    static std::function<juce::Value()> httpServerState;

    /** The typeface menu: 1 "System Default Font", a separator, then the names sorted ignoring
        case from id 2 on. */
    juce::PopupMenu buildTypefaceMenu() const;
    /** The menu's answer: 1 stores "<Sans-Serif>", 2 and on the name at id - 2, both in
        tableFont and on the font button; 0 or less (dismissed) changes nothing. */
    void applyChosenFont (int result);

    /** The page's controls by component name or ID ("rackPaths"); toggles are named by their key. */
    juce::Component* findControl (const juce::String& nameOrKey) const;
    juce::ToggleButton* findToggle (const juce::String& preferenceKey) const;
    const juce::StringArray& getTypefaceNames() const noexcept  { return typefaceNames; }

    /** Shows the support folder in the system's file browser. */
    void revealSupportFolder();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void valueChanged (juce::Value&) override;

    juce::ToggleButton& addToggle (const juce::String& text, const juce::String& key, juce::ValueTree tree, bool upperCase);
    juce::Label& addLabel (const juce::String& name, const juce::String& text, bool rowStyle);
    juce::Slider& addSlider (const juce::String& name, const juce::String& key, double low, double high, double step,
                             const juce::String& unit, bool typeable);
    void buildLayout();

    std::unique_ptr<QLFlexNode, void (*) (QLFlexNode*)> layoutRoot;
    std::unique_ptr<QLHelpButton> helpButton;
    juce::OwnedArray<juce::Component> controls;
    juce::HashMap<juce::String, juce::ToggleButton*> togglesByKey;
    juce::TextButton* fontButton = nullptr;
    juce::TextButton* tokenButton = nullptr;
    QLInterfaceButton* revealButton = nullptr;
    boost::signals2::scoped_connection revealConnection;
    juce::StringArray typefaceNames;
    juce::Value httpStateValue;
    std::function<void()> updateHttpCaption;

    JUCE_DECLARE_NON_COPYABLE (QLPreferencesComponent)
};
