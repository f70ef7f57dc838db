#pragma once

#include "QLJuce.h"

#include <memory>

class QLPreferencesComponent;

/**
    The scrolling viewport of the preferences window's "General" tab. It owns the General page,
    gives it its own width (less the scroll bar) and lets the page choose its height; after each
    layout of the page it fits its own height to the page, at most the user area less 80 and
    the room of its tab.
    Owned by QLPrefHolder through its tab.
*/
class MainPrefsVP : public juce::Viewport
{
public:
    MainPrefsVP();
    /** Around a page made by the caller (tests give theirs address and typeface sources). */
    explicit MainPrefsVP (std::unique_ptr<QLPreferencesComponent> page);
    ~MainPrefsVP() override;

    QLPreferencesComponent& getPage() const noexcept  { return *page; }

    void resized() override;
    /** The viewport's height becomes min (user area height - 80, the page's height), and no
        more than the room its parent leaves below it. */
    void fitToContent();

private:
    QLPreferencesComponent* page = nullptr;

    JUCE_DECLARE_NON_COPYABLE (MainPrefsVP)
};
