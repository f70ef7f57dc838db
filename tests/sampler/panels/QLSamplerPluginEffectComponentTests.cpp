/*
 * Drives one slot's "pluginc" panel on a real main page and checks three outlets: the control
 * queue, the effect itself and the layer's value tree. The fixture puts one test plug-in in the
 * catalogue, builds the panel over slot 2's holder and empties the queue, so that what a test
 * drains comes from its own actions. Menus are built and then closed, and the choice is passed
 * straight to the panel's handlers. Listeners of values run from posted messages, so those are
 * delivered before a result that depends on them is read.
 */
#include "../SamplerWidgetTestSupport.h"
#include "../pages/main/SamplerPageTestSupport.h"

#include "app/branding/QLCustomization.h"
#include "foundation/values/QLCFDictionary.h"
#include "rack/catalogue/QLPlugInDatabase.h"
#include "rack/editors/QLVSTPCWindow.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/fx/chain/QLSamplerPluginEffect.h"
#include "sampler/pages/buttons/QLFreeTypeToggleButton.h"
#include "sampler/pages/slider/QLSamplerSlider.h"
#include "sampler/panels/base/QLOnOffButton.h"
#include "sampler/panels/rack/QLSamplerPluginEffectComponent.h"
#include "widgets/buttons/QLInterfaceButton.h"

#include <boost/make_shared.hpp>

#include <cstring>

namespace
{
// Readable copy of one queue record. The fields are filled by byte offset from the raw record:
// slot at 0, hash at 4, value at 8 and flag at 12.
struct PanelRecord
{
    int32_t slot, hash;
    float value;
    uint8_t flag;
};

// Takes the pending records out of the queue in the order they are delivered. Some tests call it
// just to throw away what a setup step sent, so that the next drain holds the records of one
// action.
std::vector<PanelRecord> drainPanelRecords (QLSamplerControlQueue& queue)
{
    std::vector<PanelRecord> sent;
    queue.drain ([&] (const QLSamplerControlQueue::Record& r)
    {
        // Sixteen bytes are copied whatever the size of Record, so Record has to be at least that
        // large and keep the field order used below. Bytes 13 to 15 are not looked at.
        unsigned char raw[16];
        std::memcpy (raw, &r, sizeof (raw));
        PanelRecord s {};
        std::memcpy (&s.slot, raw, 4);
        std::memcpy (&s.hash, raw + 4, 4);
        std::memcpy (&s.value, raw + 8, 4);
        s.flag = raw[12];
        sent.push_back (s);
    });
    return sent;
}

// True when exactly one record matches id, value and flag together. Other records in the batch do
// not matter, but a duplicate does: the same triple sent twice gives n == 2 and false. The floats
// are compared exactly, which suits the 0 and 1 passed here.
bool sentOnce (const std::vector<PanelRecord>& sent, const juce::String& id, float value, int flag)
{
    int n = 0;
    for (const auto& r : sent)
        if (r.hash == id.hashCode() && r.value == value && r.flag == flag)
            ++n;
    return n == 1;
}

// Serves both as the catalogue's "pluginpath" and as the path that plugInItem looks for, so the
// two strings agree by construction.
juce::String editorPlugInBundle()
{
    return juce::File (qltest::testPath ("plugins")).getChildFile ("QLNoteCounter.vst3").getFullPathName();
}

/** The real main page on the desktop, one slot's "pluginc" panel on it and the test plug-in with
    an editor in the plug-in catalogue. */
struct PluginPanelFixture : ::testing::Test, qlsamplertest::SamplerPageFixture
{
    PluginPanelFixture()
    {
        auto d = boost::make_shared<QLCFDictionary>();
        d->setString ("QLHQ Tests", "manufacturer");
        // 77 is 4d in hexadecimal, the ending of the identifier below. The load callback receives
        // it as the decimal text "77".
        d->setInt64 (77, "pluginID");
        d->setString ("VST3", "format");
        d->setString ("1.0", "version");
        d->setString ("QLNoteCounter", "product_name");
        d->setInt64 (0, "isSynth");
        d->setInt64 (0, "isShell");
        d->setString ("Effect", "category");
        d->setInt64 (2, "numInputChannels");
        d->setInt64 (2, "numOutputChannels");
        d->setString ("QLNoteCounter", "finder_name");
        d->setString (editorPlugInBundle(), "pluginpath");
        d->setString ("VST3-QLNoteCounter-4d", "identifier");
        d->setString ("VST3", "plugintype");
        catalogue = std::make_unique<QLPlugInDatabase> (support.get());
        catalogue->addPlugInDescription (d);

        // The same 10 by 10 circle stands under all four names, since no expectation here depends
        // on what the icons look like.
        for (auto* shape : { "midi", "sine", "plus", "power" })
        {
            juce::Path p;
            p.addEllipse (0.0f, 0.0f, 10.0f, 10.0f);
            customization->addPath (shape, p);
        }

        page->addToDesktop (0);
        page->setVisible (true);
        layer = &engine->getSlot (2)->getHolder();
        // The cast gives null when the slot has no such processor. The first test asserts on that,
        // and the destructor checks it before it unloads.
        effect = dynamic_cast<QLSamplerPluginEffect*> (layer->getProcessor ("pluginc"));
        panel = std::make_unique<QLSamplerPluginEffectComponent> (*layer, "pluginc", effect);
        page->addAndMakeVisible (*panel);
        // Delivering has to come before clearing: records sent by messages still waiting from the
        // construction would otherwise land in the first test's drain.
        qltest::deliverPostedMessages();
        engine->getControlQueue()->clear();
    }

    // Undoes the setup while the page and the engine, which belong to the base class, still exist.
    // A plug-in left loaded by a test is unloaded first, and the panel goes before the catalogue
    // its menu was built from.
    ~PluginPanelFixture() override
    {
        qltest::closePopupMenus();
        if (effect != nullptr && effect->isPluginLoaded())
            layer->unloadPlugin ("pluginc");
        panel.reset();
        page->removeFromDesktop();
        catalogue.reset();
    }

    /** The id of the catalogue's plug-in in the picker's last menu. */
    int plugInItem() const
    {
        // The map goes from menu id to the plug-in's tree. When the path is not listed the answer
        // is 0, the id of a dismissed menu, and 1 is the "no plug-in" entry, so callers require a
        // result above 1.
        for (const auto& [id, tree] : panel->getPluginMenuItems())
            if (tree.getProperty ("path").toString() == editorPlugInBundle())
                return id;
        return 0;
    }

    // Gives the panel a load callback that notes the call and really loads the plug-in into the
    // slot. The load is finished when the callback returns, which lets a test look at the effect
    // straight after pluginMenuChosen.
    void connectLoading()
    {
        panel->loadPluginCallback = [this] (juce::String path, juce::String id)
        {
            loads.add (path + "|" + id);
            layer->loadPlugin ("pluginc", path, id, page);
        };
    }

    QLCustomization::Ptr customization = QLCustomization::getInstance();
    std::unique_ptr<QLPlugInDatabase> catalogue;
    // Layer and effect are borrowed from the engine and are not deleted here.
    QLLayerParameterHolder* layer = nullptr;
    QLSamplerPluginEffect* effect = nullptr;
    std::unique_ptr<QLSamplerPluginEffectComponent> panel;
    // One "path|id" entry for each call of the load callback.
    juce::StringArray loads;
};

TEST_F (PluginPanelFixture, TheSlotPanelIsTitledAfterItsSlotAndBindsItsSixParameters)
{
    ASSERT_NE (effect, nullptr);
    EXPECT_EQ (panel->getComponentID(), "pluginc");
    EXPECT_EQ (panel->getTitle(), "PLUGIN C");
    EXPECT_EQ (QLSamplerPluginEffectComponent::titleWidth, 69);
    EXPECT_EQ (panel->getWidth(), 270);
    EXPECT_EQ (panel->getHeight(), 100);

    // The lookups by parameter id have to return the very objects the accessors return, so
    // addresses are compared. The six ids are the power switch, the visibility, three macros and
    // the smoothing.
    EXPECT_EQ (panel->findButton ("pluginc_on"), &panel->getPowerButton());
    EXPECT_EQ (panel->findButton ("pluginc_visibility"), &panel->getEditorToggle());
    // Knobs count from 0 and ids from 1, so knob 0 belongs to "pluginc_macro1" and knob 2 to
    // "pluginc_macro3". The cast brings both sides to the same pointer type.
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ ((juce::Slider*) panel->findSamplerSlider ("pluginc_macro" + juce::String (n + 1)), &panel->getMacroKnob (n));
    EXPECT_EQ ((juce::Slider*) panel->findSamplerSlider ("pluginc_smoothing"), &panel->getGlideKnob());
    EXPECT_EQ (panel->findSamplerSlider ("pluginc_macro4"), nullptr);

    // The laid-out panel: the captions under their knobs, not in the layout tree.
    panel->setSize (270, 100);
    // The panel already measures 270 by 100, and JUCE does not call resized for an unchanged size,
    // so the layout is run by hand.
    panel->resized();
    EXPECT_EQ (panel->getHeight(), 100);
    const auto& knob = panel->getMacroKnob (1);
    // A caption is 50 wide and its knob 40. Starting 3 to the left, it ends 7 beyond the knob's
    // right edge, and it overlaps the knob's bottom by 4.
    EXPECT_EQ (panel->getMacroLabel (1).getBounds(), juce::Rectangle<int> (knob.getX() - 3, knob.getBottom() - 4, 50, 12));
    const auto& glide = panel->getGlideKnob();
    EXPECT_EQ (panel->getGlideLabel().getBounds(), juce::Rectangle<int> (glide.getX() - 10, glide.getBottom() - 2, 50, 12));
    EXPECT_EQ (panel->getEditorToggle().getBounds(), juce::Rectangle<int> (3 + 20, 3 + 4 + 15 + 12, 50, 21));
    EXPECT_EQ (panel->getPluginPicker().getWidth(), 20);
    EXPECT_EQ (knob.getWidth(), 40);
    qlsamplertest::snapshot (*panel, "plugin-effect-panel");
}

TEST_F (PluginPanelFixture, ThePickerWritesTheBackupFirstAndADismissedMenuChangesNothing)
{
    const auto backup = library.get().getChildFile ("backup.fe88");
    // The backup must be absent at first, or its existence after the click would prove nothing.
    ASSERT_FALSE (backup.exists());
    const auto visibility = panel->getVisibilityValue().getValue();

    // The menu is dismissed (a menu of a process without focus also closes by itself): its
    // answer is 0.
    panel->getPluginPicker().triggerClick();
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! panel->getPluginMenuItems().empty(); })) << "the menu was built";
    EXPECT_TRUE (backup.existsAsFile()) << "written before the menu";
    juce::PopupMenu::dismissAllActiveMenus();
    qltest::closePopupMenus();
    qltest::deliverPostedMessages();
    EXPECT_TRUE (drainPanelRecords (*engine->getControlQueue()).empty());
    EXPECT_EQ (panel->getVisibilityValue().getValue(), visibility);
    EXPECT_TRUE (loads.isEmpty());

    ASSERT_GT (panel->getPluginMenuItems().size(), 1u);
    // Id 1 maps to an invalid tree, so plug-ins start at id 2.
    EXPECT_FALSE (panel->getPluginMenuItems().at (1).isValid()) << "NO PLUGIN";
    EXPECT_GT (plugInItem(), 1);
}

TEST_F (PluginPanelFixture, ChoosingAPlugInLoadsItAndSwitchesTheSlotByWhatTheEffectReports)
{
    connectLoading();
    // Building the menu fills the id map that plugInItem searches. The menu itself is closed at
    // once and the choice goes directly to pluginMenuChosen.
    panel->showPluginMenu();
    qltest::closePopupMenus();
    const int item = plugInItem();
    ASSERT_GT (item, 1);

    panel->pluginMenuChosen (item);
    ASSERT_EQ (loads.size(), 1);
    EXPECT_EQ (loads[0], editorPlugInBundle() + "|77");
    ASSERT_TRUE (effect->isPluginLoaded());
    auto sent = drainPanelRecords (*engine->getControlQueue());
    EXPECT_TRUE (sentOnce (sent, "pluginc_on", 1.0f, 1));
    EXPECT_EQ ((int) panel->getVisibilityValue().getValue(), 1);
    EXPECT_TRUE (panel->getEditorToggle().getToggleState());
    EXPECT_TRUE (effect->isEditorShowing()) << "over the main page";
    EXPECT_EQ (panel->getPluginNameLabel().getText(), "QLNoteCounter");

    // The user closes the plug-in's window: EDITOR follows and the slot's visibility is sent.
    effect->getEditorWindow()->userTriedToCloseWindow();
    qltest::deliverPostedMessages();
    EXPECT_FALSE (panel->getEditorToggle().getToggleState());
    EXPECT_TRUE (sentOnce (drainPanelRecords (*engine->getControlQueue()), "pluginc_visibility", 0.0f, 0));

    // A load that leaves nothing loaded switches the slot off.
    layer->unloadPlugin ("pluginc");
    qltest::deliverPostedMessages();
    // Drops what the unloading sent, so that the "pluginc_on" record counted below belongs to the
    // choice.
    drainPanelRecords (*engine->getControlQueue());
    // This callback notes the call but loads nothing. The effect therefore still reports no
    // plug-in, and the panel must send 0 although the callback ran.
    panel->loadPluginCallback = [this] (juce::String path, juce::String id) { loads.add (path + "|" + id); };
    panel->pluginMenuChosen (item);
    EXPECT_EQ (loads.size(), 2);
    EXPECT_TRUE (sentOnce (drainPanelRecords (*engine->getControlQueue()), "pluginc_on", 0.0f, 1));
    EXPECT_EQ ((int) panel->getVisibilityValue().getValue(), 0);
    EXPECT_FALSE (panel->getEditorToggle().getToggleState());

    // Without a load callback a choice does nothing.
    panel->loadPluginCallback = {};
    panel->pluginMenuChosen (item);
    EXPECT_TRUE (drainPanelRecords (*engine->getControlQueue()).empty());
}

TEST_F (PluginPanelFixture, NoPlugInUnloadsAndSwitchesOffAlsoWithoutItsCallback)
{
    int unloads = 0;
    panel->unloadPluginCallback = [&unloads] { ++unloads; };
    panel->getVisibilityValue() = 1;
    qltest::deliverPostedMessages();
    drainPanelRecords (*engine->getControlQueue());

    panel->pluginMenuChosen (1);
    EXPECT_EQ (unloads, 1);
    EXPECT_EQ ((int) panel->getVisibilityValue().getValue(), 0);
    EXPECT_TRUE (sentOnce (drainPanelRecords (*engine->getControlQueue()), "pluginc_on", 0.0f, 1));

    qltest::LogCapture log;
    panel->unloadPluginCallback = {};
    // Unlike the first round, no posted messages are delivered between this line and the choice,
    // so the 0 read afterwards does not depend on them.
    panel->getVisibilityValue() = 1;
    panel->pluginMenuChosen (1);
    EXPECT_TRUE (log.contains ("QLSamplerPluginEffectComponent.cpp"));
    EXPECT_EQ ((int) panel->getVisibilityValue().getValue(), 0);
    EXPECT_TRUE (sentOnce (drainPanelRecords (*engine->getControlQueue()), "pluginc_on", 0.0f, 1));

    panel->pluginMenuChosen (0);
    EXPECT_TRUE (drainPanelRecords (*engine->getControlQueue()).empty()) << "dismissed";
}

TEST_F (PluginPanelFixture, AVisibilityChangeWithNothingLoadedIsResetToZero)
{
    // The button is switched on without notification and the property is written past the panel.
    // Both have to fall back by the panel's reaction to the value.
    panel->getEditorToggle().setToggleState (true, juce::dontSendNotification);
    layer->effectTree.setProperty ("pluginc_visibility", 1.0, nullptr);
    qltest::deliverPostedMessages();   // values tell their listeners asynchronously
    EXPECT_EQ ((int) layer->effectTree.getProperty ("pluginc_visibility"), 0);
    EXPECT_FALSE (panel->getEditorToggle().getToggleState());
    EXPECT_FALSE (effect->isEditorShowing());
}

TEST_F (PluginPanelFixture, TheMacroMenuListsNoControlTheLastTouchedAndEveryParameter)
{
    // Maps a menu id to a parameter index. Index 10 in the calls below is the effect's parameter
    // for macro 2, which knob 1 shows, and 9 is the one for macro 1.
    std::map<int, int> items;
    EXPECT_EQ (panel->createMacroMenu (10, items).getNumItems(), 0) << "no plug-in";
    panel->showMacroMenu (2);
    // dismissAllActiveMenus returns whether a menu was open, so false shows that none had been
    // opened.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "no menu opens";

    ASSERT_EQ (layer->loadPlugin ("pluginc", editorPlugInBundle(), "", nullptr), "");
    ASSERT_TRUE (effect->isPluginLoaded());
    const auto list = effect->getParameterList();
    ASSERT_GT (list.getNumChildren(), 1);

    // Flattens a menu into lines that can be compared: "---" for a separator, "[text]" for a
    // section header, otherwise the id, a star if ticked, and the text, as in "99999* No Control".
    auto texts = [] (const juce::PopupMenu& menu)
    {
        juce::StringArray t;
        for (juce::PopupMenu::MenuItemIterator i (menu); i.next();)
        {
            const auto& item = i.getItem();
            t.add (item.isSeparator ? "---" : item.isSectionHeader ? "[" + item.text + "]"
                                                                  : juce::String (item.itemID) + (item.isTicked ? "*" : "") + " " + item.text);
        }
        return t;
    };

    auto untouched = texts (panel->createMacroMenu (10, items));
    EXPECT_EQ (untouched[0], "99999* No Control") << "macro 2 unassigned";
    EXPECT_EQ (untouched[1], "---");
    EXPECT_EQ (untouched[2], "1 " + list.getChild (0)["name"].toString());
    // Two entries precede the parameters: "No Control" and the separator.
    EXPECT_EQ (untouched.size(), 2 + list.getNumChildren());

    // Reports a change of parameter 1 as a hosted plug-in would, which makes it the last touched
    // one.
    effect->audioProcessorParameterChanged (nullptr, 1, 0.5f);
    items.clear();
    auto touched = texts (panel->createMacroMenu (10, items));
    EXPECT_EQ (touched[0], "99999* No Control");
    EXPECT_EQ (touched[1], "[Last Touched]");
    EXPECT_EQ (touched[2], "1 " + list.getChild (1)["name"].toString());
    EXPECT_EQ (touched[3], "---");
    EXPECT_EQ (touched[4], "2 " + list.getChild (0)["name"].toString()) << "the parameters from id 2";
    EXPECT_EQ (items.at (1), 1);

    // With a last touched entry the ids shift by one: 1 is the touched parameter, 2 is parameter 0
    // and 3 is parameter 1. Choosing 3 therefore assigns index 1.
    panel->macroMenuChosen (10, 3, items);   // the second parameter
    EXPECT_EQ (effect->getMacroTarget (10), 1);
    items.clear();
    EXPECT_TRUE (texts (panel->createMacroMenu (10, items))[5].startsWith ("3* ")) << "the assigned one is ticked";
    panel->macroMenuChosen (10, 0, items);
    EXPECT_EQ (effect->getMacroTarget (10), 1) << "dismissed";
    panel->macroMenuChosen (10, QLSamplerPluginEffectComponent::noControlItem, items);
    EXPECT_EQ (effect->getMacroTarget (10), -1);
    EXPECT_EQ (effect->getMacroTarget (9), -1) << "the other macros untouched";

    // The knob's right click runs the menu of its macro.
    EXPECT_NE (static_cast<QLSamplerSlider&> (panel->getMacroKnob (1)).rightClickHandler, nullptr);
    EXPECT_EQ (static_cast<QLSamplerSlider&> (panel->getGlideKnob()).rightClickHandler, nullptr) << "the glide knob has none";
}

TEST_F (PluginPanelFixture, MidiAndSmoothingWriteTheEffectDirectlyAndSendNothing)
{
    struct Case { QLInterfaceButton* toggle; int slot; };
    for (const auto& c : { Case { &panel->getMidiToggle(), QLSamplerPluginEffect::midiIndex },
                           Case { &panel->getSmoothToggle(), QLSamplerPluginEffect::smoothIndex } })
    {
        // The button starts from the effect's float, where anything above 0.5 counts as on.
        // Switching then writes exactly 1 or 0.
        EXPECT_EQ (c.toggle->getToggleState(), effect->getParameter (c.slot) > 0.5f);
        c.toggle->setToggleState (true, juce::sendNotification);
        EXPECT_EQ (effect->getParameter (c.slot), 1.0f);
        c.toggle->setToggleState (false, juce::sendNotification);
        EXPECT_EQ (effect->getParameter (c.slot), 0.0f);
    }
    qltest::deliverPostedMessages();
    EXPECT_TRUE (drainPanelRecords (*engine->getControlQueue()).empty());

    // A new panel reads them once.
    effect->setParameter (QLSamplerPluginEffect::midiIndex, 1.0f);
    // A second panel over the same effect has to take its state from the parameters: MIDI was just
    // set to 1, and smoothing was left at 0 by the loop.
    QLSamplerPluginEffectComponent again (*layer, "pluginc", effect);
    EXPECT_TRUE (again.getMidiToggle().getToggleState());
    EXPECT_FALSE (again.getSmoothToggle().getToggleState());
}
}
