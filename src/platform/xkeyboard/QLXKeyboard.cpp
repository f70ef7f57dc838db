#include "platform/xkeyboard/QLXKeyboard.h"

// Xlib comes after the framework's headers: its macros (None, Bool, Status) would break them.
// This file is alone in its folder so that no unity batch carries the macros into other files.
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>

namespace
{
::Display* displayOrNull()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr && system->isX11Available() ? system->getDisplay() : nullptr;
}

/** The modifier mask bit that Alt sets (the modifier whose keys hold Alt_L), as the framework
    reads it. */
unsigned int altMaskOf (::Display* display)
{
    unsigned int mask = 0;
    const auto altLeft = XKeysymToKeycode (display, XK_Alt_L);
    if (auto* mapping = XGetModifierMapping (display))
    {
        for (int modifier = 0; modifier < 8 && mask == 0; ++modifier)
            for (int k = 0; k < mapping->max_keypermod; ++k)
                if (altLeft != 0 && mapping->modifiermap[modifier * mapping->max_keypermod + k] == altLeft)
                    mask = 1u << modifier;
        XFreeModifiermap (mapping);
    }
    return mask != 0 ? mask : Mod1Mask;
}

/** Syncs at every change of the keyboard focus and, while the framework then still has a
    modifier held, a few times a second until the server says it was let go of: a window that
    closes under the keys hands the focus on (and the change is reported) before the release
    that then reaches no window. */
class ModifierSync final : public juce::DeletedAtShutdown,
                           private juce::FocusChangeListener,
                           private juce::Timer
{
public:
    ModifierSync()  { juce::Desktop::getInstance().addFocusChangeListener (this); }
    ~ModifierSync() override
    {
        stopTimer();
        juce::Desktop::getInstance().removeFocusChangeListener (this);
        instance = nullptr;
    }

    static inline ModifierSync* instance = nullptr;

private:
    void globalFocusChanged (juce::Component*) override  { syncAndWatch(); }
    void timerCallback() override                         { syncAndWatch(); }

    void syncAndWatch()
    {
        QLXKeyboard::syncModifierKeys();
        if (juce::ModifierKeys::currentModifiers.isAnyModifierKeyDown())
            startTimer (100);
        else
            stopTimer();
    }
};
}

int QLXKeyboard::unshiftedKey (int keyCode)
{
    // The printable characters of Latin-1, which are their own keysyms; letters match a command
    // key whatever their case.
    const bool printable = (keyCode > 0x20 && keyCode < 0x7f) || (keyCode >= 0xa0 && keyCode <= 0xff);
    if (! printable || juce::CharacterFunctions::isLetter ((juce::juce_wchar) keyCode))
        return keyCode;

    auto* display = displayOrNull();
    if (display == nullptr)
        return keyCode;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto key = XKeysymToKeycode (display, (KeySym) keyCode);
    if (key == 0)
        return keyCode;

    const auto plain = XkbKeycodeToKeysym (display, key, 0, 0);
    if (plain == NoSymbol || plain == (KeySym) keyCode || plain <= 0x20 || plain >= 0x7f)
        return keyCode;
    return (int) plain;
}

void QLXKeyboard::syncModifierKeys()
{
    auto* display = displayOrNull();
    if (display == nullptr)
        return;

    unsigned int mask = 0, altMask = 0;
    bool read = false;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        read = XQueryPointer (display, DefaultRootWindow (display), &root, &child, &rootX, &rootY, &x, &y, &mask) != False;
        altMask = altMaskOf (display);
    }
    if (! read)
        return;

    using Mods = juce::ModifierKeys;
    int held = 0;
    if ((mask & ShiftMask) != 0)   held |= Mods::shiftModifier;
    if ((mask & ControlMask) != 0) held |= Mods::ctrlModifier;
    if ((mask & altMask) != 0)     held |= Mods::altModifier;

    Mods::currentModifiers = Mods::currentModifiers.withoutFlags (Mods::shiftModifier | Mods::ctrlModifier | Mods::altModifier)
                                                   .withFlags (held);
}

void QLXKeyboard::startModifierSync()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (ModifierSync::instance == nullptr && juce::XWindowSystem::getInstance()->isX11Available())
    {
        // The desktop first: objects deleted at shutdown go in the reverse of their making, so
        // the sync, which leaves the desktop's listeners as it goes, goes while the desktop is
        // still there (made after it, the sync made it anew in the middle of the shutdown).
        juce::Desktop::getInstance();
        ModifierSync::instance = new ModifierSync();
    }
}

bool QLXKeyboard::makeRepeatsDetectable()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* system = juce::XWindowSystem::getInstance();
    auto* display = system->isX11Available() ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return false;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    Bool supported = False;
    XkbSetDetectableAutoRepeat (display, True, &supported);
    return supported != False;
}
