// The page's menu bar: its three menus, built afresh each time one opens, and the actions of the
// plain items (command items run through the command manager).

#include "sampler/pages/main/QLFerriteMainPage.h"

#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/loading/QLSynthLoaderThread.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/pages/curves/CurveHolder.h"
#include "sampler/pages/curves/QLVelocityCurves.h"
#include "sampler/pages/look/QLFerriteMenuLookAndFeel.h"
#include "sampler/panels/about/SamplerAboutBox.h"

#include <iterator>

namespace
{
/** The plain items' ids; the command items carry their command ids. */
enum FerriteMenuItem
{
    // The ids form ranges that menuItemSelected decodes by subtracting the first id, so they must
    // not overlap. Curves have 34 ids (666 to 699) and recent files 11 (1000 to 1010). Render
    // rates use 2000 to 2003, directly below the FLAC item at 2004, so a fifth rate needs the stem
    // ids moved first.
    saveAsPatchItem = 8,
    keyMappingsItem = 20,
    adjustPointsItem = 21,
    positionLinesItem = 22,
    aboutItem = 99,
    firstVelocityCurveItem = 666,
    lastVelocityCurveItem = 699,
    firstRecentItem = 1000,
    lastRecentItem = 1010,
    firstRenderRateItem = 2000,
    flacStemsItem = 2004,
    wavStemsItem = 2005
};

// The two arrays run in parallel, and the same index also gives the menu id. A rate and its text
// must be added, removed or reordered together.
constexpr int ferriteRenderRates[] = { 44100, 48000, 96000, 192000 };
const char* const ferriteRenderRateTexts[] = { "44.1 kHz", "48 kHz", "96 kHz", "192 kHz" };

/** A folder named by a preference: only an absolute path names one. */
/** Whether the sound a slot plays now was made through the DSP rack. */
bool slotSoundUsedDspRack (QLSynthesiser* slot)
{
    if (slot == nullptr)
        return false;
    // Index -1 asks for the current sound. A missing slot, sound or metadata counts as not
    // processed, so saveAsPatchFromMenu passes empty slots without a question.
    const auto sound = slot->getSoundForIndex (-1);
    return sound != nullptr && sound->metadata != nullptr && sound->metadata->getBool ("_SamplerDSPRack");
}
}

//==============================================================================
juce::StringArray QLFerriteMainPage::getMenuBarNames()
{
    // The position of each name is the index that getMenuForIndex switches on, so the order here
    // and the cases there must change together.
    return { "File", "Edit", "Global Velocity Curve" };
}

juce::PopupMenu QLFerriteMainPage::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;
    // The menu only refers to the look and feel; the page keeps ownership. The subMenu helper sets
    // the same one on each nested menu.
    menu.setLookAndFeel (menuLookAndFeel.get());
    auto* commands = commandManager.get();

    auto subMenu = [this]
    {
        juce::PopupMenu sub;
        sub.setLookAndFeel (menuLookAndFeel.get());
        return sub;
    };

    switch (topLevelMenuIndex)
    {
        case 0:
        {
            menu.addItem (aboutItem, "About Ferrite");
            menu.addSeparator();
            menu.addCommandItem (commands, openPatchCommand);

            // The submenu is left out when there are no recent files. An item's id carries its
            // position in the list, so the third entry gets 1002 and is looked up by that position
            // when chosen.
            if (recents.getNumChildren() > 0)
            {
                auto recent = subMenu();
                for (int i = 0; i < recents.getNumChildren(); ++i)
                    recent.addItem (firstRecentItem + i, recents.getChild (i)["path"].toString());
                menu.addSubMenu ("Open Recent", recent);
            }

            menu.addCommandItem (commands, togglePresetViewCommand);
            menu.addCommandItem (commands, saveCommand);
            menu.addCommandItem (commands, saveAsPresetCommand);
            menu.addItem (saveAsPatchItem, "Save As Patch");
            menu.addCommandItem (commands, exportFlacCommand);
            menu.addSeparator();
            menu.addCommandItem (commands, clearAllSlotsCommand);
            menu.addCommandItem (commands, midiPanicCommand);
            menu.addSeparator();
            menu.addCommandItem (commands, spotToDawCommand);
            menu.addItem (keyMappingsItem, "Key Mappings");

            // The hook, when set, replaces the keyboard query. Otherwise the modifier state is
            // read from the system at this moment rather than from the last event received.
            // Because the menu is built on opening, Alt has to be down by then for the two extra
            // items to appear.
            const bool altHeld = isAltHeldForMenus ? isAltHeldForMenus()
                                                   : juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown();
            if (altHeld)
            {
                menu.addItem (adjustPointsItem, "Recall Points Auto-Adjust", true,
                              (bool) ferritePrefs.getProperty ("adjustPointsOnRecall", false));
                menu.addItem (positionLinesItem, "Draw Position Lines", true, drawPositionLines.get());
            }

            menu.addSeparator();
            menu.addCommandItem (commands, setTargetCcCommand);
            menu.addCommandItem (commands, setLoadCcCommand);
            menu.addSeparator();
            menu.addCommandItem (commands, writeStemsCommand);

            // The default matches the FLAC tick when nothing has been stored. Any text other than
            // "flac" or "wav" leaves both items unticked.
            const auto stemFormat = ferritePrefs.getProperty ("stemfmt", "flac").toString();
            auto stems = subMenu();
            stems.addItem (flacStemsItem, "FLAC", true, stemFormat == "flac");
            stems.addItem (wavStemsItem, "WAV", true, stemFormat == "wav");
            menu.addSubMenu ("Stem Record Format", stems);
            menu.addSeparator();

            // The tick goes by the rate itself and not by an index, so a stored rate that is not
            // in the table ticks nothing. With no preference, 48 kHz is ticked.
            const int renderRate = (int) ferritePrefs.getProperty ("sampleRate", 48000);
            auto rates = subMenu();
            for (int i = 0; i < (int) std::size (ferriteRenderRates); ++i)
                rates.addItem (firstRenderRateItem + i, ferriteRenderRateTexts[i], true, renderRate == ferriteRenderRates[i]);
            menu.addSubMenu ("Render SampleRate", rates);
            menu.addCommandItem (commands, loadFromReaperCommand);
            break;
        }

        case 1:
            menu.addCommandItem (commands, copyModulationCommand);
            menu.addCommandItem (commands, pasteModulationCommand);
            menu.addSeparator();
            menu.addCommandItem (commands, copyParametersCommand);
            menu.addCommandItem (commands, pasteParametersCommand);
            break;

        case 2:
        {
            const auto current = ferritePrefs.getProperty ("velcurve", "Linear").toString();
            const auto builtins = velocityCurves.getChildWithName ("builtins");
            for (int i = 0; i < builtins.getNumChildren(); ++i)
            {
                const auto curve = builtins.getChild (i);
                const auto name = curve["name"].toString();
                // The name and the current mark must be set before the holder is moved into the
                // menu, which then owns it. The current curve is marked on the holder because
                // addCustomItem takes no tick argument. The third curve gets id 668.
                auto holder = std::make_unique<CurveHolder> (QLVelocityCurves::makeSpliner (curve), false);
                holder->setName (name);
                holder->isCurrent = name == current;
                menu.addCustomItem (firstVelocityCurveItem + i, std::move (holder), nullptr, name);
            }
            break;
        }

        default:
            jassertfalse;   // the bar has three menus
            break;
    }

    return menu;
}

// Handles the ids that carry an index first, range by range, then the single items. An id with no
// case, such as that of a command item, falls through to the default and does nothing here.
void QLFerriteMainPage::menuItemSelected (int menuItemID, int)
{
    if (menuItemID >= firstVelocityCurveItem && menuItemID <= lastVelocityCurveItem)
    {
        const auto builtins = velocityCurves.getChildWithName ("builtins");
        // Id 668 gives index 2. The range allows for more curves than the tree may hold, so the
        // index is checked against the real count before use.
        const int index = menuItemID - firstVelocityCurveItem;
        if (index < builtins.getNumChildren())
        {
            const auto curve = builtins.getChild (index);
            applyVelocityCurve (curve);
            // The name is what gets stored, and getMenuForIndex compares it with each curve's name
            // to mark the current one. Renaming a built-in curve therefore loses the mark until
            // one is chosen again.
            ferritePrefs.setProperty ("velcurve", curve["name"].toString(), nullptr);
        }
        return;
    }

    if (menuItemID >= firstRecentItem && menuItemID <= lastRecentItem)
    {
        const int index = menuItemID - firstRecentItem;
        // The list is read again here, so a position it no longer has is ignored.
        if (index < recents.getNumChildren())
        {
            // Reopening leaves the list's order alone; a file that is gone opens nothing.
            const auto path = recents.getChild (index)["path"].toString();
            if (juce::File::isAbsolutePath (path))
                openFile (juce::File (path), false);
        }
        return;
    }

    // The upper bound follows the size of the rate table. Id 2002 gives index 2, which stores
    // 96000.
    if (menuItemID >= firstRenderRateItem && menuItemID < firstRenderRateItem + (int) std::size (ferriteRenderRates))
    {
        ferritePrefs.setProperty ("sampleRate", ferriteRenderRates[menuItemID - firstRenderRateItem], nullptr);
        return;
    }

    switch (menuItemID)
    {
        case saveAsPatchItem:
            saveAsPatchFromMenu();
            break;
        case keyMappingsItem:
            showKeyMappingsEditor();
            break;
        case adjustPointsItem:
            // The fallback of false must agree with the one used for the tick in getMenuForIndex;
            // the first choice then turns the option on.
            ferritePrefs.setProperty ("adjustPointsOnRecall", ! (bool) ferritePrefs.getProperty ("adjustPointsOnRecall", false), nullptr);
            break;
        case positionLinesItem:
            drawPositionLines = ! drawPositionLines.get();
            break;
        case aboutItem:
            showAboutBox();
            break;
        case flacStemsItem:
            ferritePrefs.setProperty ("stemfmt", "flac", nullptr);
            break;
        case wavStemsItem:
            ferritePrefs.setProperty ("stemfmt", "wav", nullptr);
            break;
        default:
            break;
    }
}

//==============================================================================
void QLFerriteMainPage::saveAsPatchFromMenu()
{
    // A sound processed through the DSP rack comes back without its processing: one warning,
    // for the first such slot.
    for (int i = 0; i < processor.getNumSlots(); ++i)
    {
        if (! slotSoundUsedDspRack (processor.getSlot (i)))
            continue;

        // Slots are counted from 0 in code but shown from 1, so index 2 is reported as slot 3.
        const auto message = TRANS ("The sound in slot") + ":" + juce::String (i + 1) + " "
                             + TRANS ("was processed using the DSP Rack.  This will not recall correctly.  It will recall "
                                      "with no processing.  Better to save as a preseet.  Do you want to continue?");
        // Cancelling ends the save before any file is asked for. Agreeing covers every further
        // slot too, as the loop stops here.
        if (! QLAlertPresenter::askOkCancel (TRANS ("DSP Rack used in sound"), message))
            return;
        break;
    }

    // An empty File means that no target was chosen, and nothing is saved.
    const auto target = chooseSaveTarget ("Save Patch", "*.fe88", true, QLAlert::Icon::question);
    if (target != juce::File())
        savePatch (target);
}

void QLFerriteMainPage::showKeyMappingsEditor()
{
    // The editor works directly on the command manager's live mappings, with no separate confirm
    // step. When that set reports a change, changeListenerCallback writes the key commands file.
    // The second argument adds the button that resets to the default keys.
    auto editor = std::make_unique<juce::KeyMappingEditorComponent> (*commandManager->getKeyMappings(), true);
    editor->setColours (juce::Colour (0xff000000), juce::Colour (0xffd3d3d3));
    // Leaves a margin within the page and never goes below zero. A 1200 x 900 page gives 500 x
    // 850, a 300 wide page gives a width of 260, and the minimised height of 70 gives 20.
    editor->setSize (juce::jmax (0, juce::jmin (500, getWidth() - 40)), juce::jmax (0, getHeight() - 50));
    // The call-out takes ownership of the editor and the call returns at once, unlike the about
    // box, which blocks.
    juce::CallOutBox::launchAsynchronously (std::move (editor), getScreenBounds(), this);
}

void QLFerriteMainPage::showAboutBox()
{
    // The last argument keeps the window off the desktop, because it is added below as a child of
    // the page. The one before it lets Escape trigger the close button.
    auto window = std::make_unique<juce::DialogWindow> ("About", juce::Colour (0xff323030), true, false);
    auto box = std::make_unique<SamplerAboutBox>();
    box->setSize (600, 250);
    // The window only refers to the box, which stays owned by the local pointer. It does not
    // resize to fit either; its size is set separately, 60 taller than the box.
    window->setContentNonOwned (box.get(), false);
    addAndMakeVisible (*window);
    window->centreWithSize (600, 310);

    // Blocks here, while messages are still dispatched, until the box leaves its modal state. That
    // is what keeps the two local objects alive while they are on screen.
    box->runModalLoop();

    // The box is detached before it is destroyed, so the window is not left with deleted content.
    // The window goes last.
    window->clearContentComponent();
    box.reset();
    window.reset();
}
