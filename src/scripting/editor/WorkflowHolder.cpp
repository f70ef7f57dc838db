/*
 * Assembles the window content and ties its parts to the lane. Toolbar buttons and the shortcut go
 * through the public function members, palette double-clicks go straight to the lane, and preset
 * changes come back from the lane by signal to the combo box. The parts refer to each other by
 * plain pointers and references, so the order of construction and of destruction matters.
 */
#include "scripting/editor/WorkflowHolder.h"

#include "app/preferences/QLApplication.h"
#include "scripting/editor/AutomatorHolder.h"
#include "scripting/editor/CustomToolbarComboBox.h"
#include "scripting/editor/WorkflowFactory.h"
#include "scripting/host/LuaScriptingInit.h"
#include "widgets/buttons/QLHelpButton.h"
#include "widgets/freetype/QLProgramFonts.h"
#include "widgets/pluginlist/QLListComponent.h"

#include <algorithm>

WorkflowHolder::WorkflowHolder (AutomatorHolder* lane)
{
    jassert (lane != nullptr);
    // These functions hold the plain lane pointer, which stays valid as long as the lane viewport
    // that owns the lane.
    run = [lane] { lane->runWorkflow(); };
    clear = [lane] { lane->clearWorkflowAnimated(); };
    fileMenu = [lane] { lane->showPresetMenu(); };
    loadPreset = [lane] (const juce::String& name) { lane->loadPreset (name); };
    bypassAll = [lane] { lane->bypassAllActions(); };
    enableAll = [lane] { lane->enableAllActions(); };

    // Made before the toolbar, whose addDefaultItems call asks it for the items.
    factory = std::make_unique<WorkflowFactory> (*this);
    presetsConnection = lane->presetsChanged.connect ([this] (boost::shared_ptr<juce::StringArray> names, const juce::String current)
    {
        // Looked up at each emission, because customising the toolbar can remove the presets item
        // or make a new one.
        if (auto* presets = factory->getPresetsItem())
            presets->setItems (names, current);
    });

    toolbar = std::make_unique<juce::Toolbar>();
    addAndMakeVisible (*toolbar);
    toolbar->addDefaultItems (*factory);
    toolbar->setVertical (false);
    toolbar->setStyle (juce::Toolbar::iconsWithText);
    toolbar->setColour (juce::Toolbar::labelTextColourId, juce::Colour (0xffdee7f9));

    helpButton = std::make_unique<QLHelpButton> ("workflows", juce::Colour (0xffcccece));
    addAndMakeVisible (*helpButton);

    laneViewport = std::make_unique<juce::Viewport>();
    laneViewport->setScrollBarsShown (true, false);
    addAndMakeVisible (*laneViewport);
    // True hands the lane to the viewport for deletion. The palette below is passed with false,
    // because its unique_ptr already owns it.
    laneViewport->setViewedComponent (lane, true);

    paletteViewport = std::make_unique<juce::Viewport>();
    paletteViewport->setScrollBarsShown (true, false);
    palette = std::make_unique<QLListComponent>();
    paletteViewport->setViewedComponent (palette.get(), false);
    addAndMakeVisible (*paletteViewport);
    // A double-click adds the action; a drag onto the lane drops it where it is let go.
    paletteConnection = palette->itemDoubleClicked.connect ([this] (const juce::String& name)
    {
        if (auto* target = getLane())
            target->addActionAndReveal (name);
    });

    actionsLabel = std::make_unique<juce::Label> ("actions", TRANS ("ACTIONS"));
    actionsLabel->setJustificationType (juce::Justification::centredLeft);
    actionsLabel->setColour (juce::Label::textColourId, juce::Colour (0xffcccece));
    actionsLabel->setFont (QLProgramFonts::headingFont (26.0f));
    addAndMakeVisible (*actionsLabel);

    // The palette takes a tree with one "entry" child per script, each carrying its "name"
    // property.
    juce::ValueTree items ("actions");
    for (const auto& name : findActionScripts())
        items.appendChild (juce::ValueTree ("entry", { { "name", name } }), nullptr);
    palette->setItems (items);

    // Key presses that the focused child does not use travel up through its parents, so the
    // shortcut works from anywhere inside the content.
    addKeyListener (this);
    bubble = std::make_unique<juce::BubbleMessageComponent> (150);
    // Added hidden; it appears only when the shortcut shows it.
    addChildComponent (*bubble);
}

WorkflowHolder::~WorkflowHolder()
{
    bubble = nullptr;
    // Both connections are cut while the factory and the lane their callbacks use still exist.
    presetsConnection.disconnect();
    paletteConnection.disconnect();
    removeKeyListener (this);
    toolbar = nullptr;   // its items listen to the factory
    factory = nullptr;
    helpButton = nullptr;
    actionsLabel = nullptr;
    // The viewport goes before the palette it points to.
    paletteViewport = nullptr;
    palette = nullptr;
    laneViewport = nullptr;   // deletes the lane, which writes lastworkflow
}

AutomatorHolder* WorkflowHolder::getLane() const
{
    // The viewport is null early in construction and late in destruction, so callers must expect a
    // null lane.
    return laneViewport != nullptr ? dynamic_cast<AutomatorHolder*> (laneViewport->getViewedComponent()) : nullptr;
}

juce::StringArray WorkflowHolder::findActionScripts()
{
    const juce::File folders[] = {
        QLApplication::getInstance()->getSupportFolder().getChildFile ("Workflows"),
        getLuaResourcesFolder().getChildFile ("Workflows"),
    };

    juce::StringArray names;
    for (const auto& folder : folders)
    {
        // A folder that does not exist adds nothing.
        if (! folder.isDirectory())
            continue;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.lua", juce::File::findFiles))
        {
            const auto& file = entry.getFile();
            const auto fileName = file.getFileName();
            if (entry.isHidden() || fileName.startsWithChar ('.') || fileName.startsWithChar ('_'))
                continue;
            // Subfolders are not part of the name, so a/Copy.lua and b/Copy.lua give a single
            // "Copy". The comparison minds case, so "copy" would be a second entry.
            names.addIfNotAlreadyThere (file.getFileNameWithoutExtension());
        }
    }

    // By code point: a plain comparison of the texts, case and all.
    std::sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });
    return names;
}

void WorkflowHolder::resized()
{
    const int width = getWidth(), height = getHeight();
    toolbar->setBounds (0, 0, width, 50);
    paletteViewport->setBounds (0, 85, 290, juce::jmax (0, height - 85));
    palette->setSize (paletteViewport->getWidth(), paletteViewport->getHeight());
    // For an area of 920 x 630 the lane viewport is 620 x 570 and ends 5 above the bottom. The
    // lower bound of 0 prevents negative sizes while the content is still small.
    laneViewport->setBounds (300, 55, juce::jmax (0, width - 300), juce::jmax (0, height - 60));
    // The lane is told the viewport's size, since a viewport does not resize the component it
    // shows.
    if (auto* lane = getLane())
        lane->setLaneSize (laneViewport->getWidth(), laneViewport->getHeight());
    actionsLabel->setBounds (26, 55, 194, 25);
    helpButton->setTopLeftPosition (5, 55);
}

bool WorkflowHolder::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto runKey = juce::KeyPress ('r', juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier, 0);
    if (key != runKey)   // letters compare without regard to case
        return false;

    if (run)
        run();
    if (bubble != nullptr)
    {
        juce::AttributedString text;
        text.append (TRANS ("Running Workflow"), juce::Font (15.0f), juce::Colours::white);
        // The bubble goes after 3000 milliseconds or on a mouse click. The last argument must stay
        // false, because the bubble would otherwise delete itself although the unique_ptr owns it.
        bubble->showAt (toolbar.get(), text, 3000, true, false);
    }
    // True marks the key as used, so it is not passed on to parent components.
    return true;
}
