/*
 * Creates toolbar items on request and routes their events to the operations stored in the window
 * content. Buttons are told apart by an untranslated component name given at creation, while the
 * preset list passes on its selected text. Because the items hold this object as their listener,
 * the toolbar must be deleted before it.
 */
#include "scripting/editor/WorkflowFactory.h"

#include "app/branding/QLCustomization.h"
#include "scripting/editor/CustomToolbarComboBox.h"
#include "scripting/editor/WorkflowHolder.h"

namespace
{
const juce::Colour factoryIconColour (0xffdee7f9);

// A customisation icon drawn into a 30 x 30 image, fitted into its middle 24 x 24.
std::unique_ptr<juce::Drawable> factoryCustomisedIcon (const juce::String& name)
{
    // The image starts fully transparent, so without a path the icon is simply blank.
    juce::Image image (juce::Image::ARGB, 30, 30, true);
    const auto path = QLCustomization::getInstance()->getPath (name);
    jassert (! path.isEmpty());   // the customisation lacks the icon
    if (! path.isEmpty())
    {
        juce::Graphics g (image);
        g.setColour (factoryIconColour);
        // A margin of 3 on each side of 24 makes the 30; the final true keeps the path's
        // proportions.
        g.fillPath (path, path.getTransformToScaleToFit (juce::Rectangle<float> (3.0f, 3.0f, 24.0f, 24.0f), true));
    }
    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage (image);
    return drawable;
}

// Bypass All: a circle crossed by a bar, outlined.
std::unique_ptr<juce::Drawable> factoryBypassIcon()
{
    juce::Path outline;
    outline.addEllipse (1.0f, 1.0f, 13.0f, 13.0f);
    outline.startNewSubPath (3.0f, 12.0f);
    outline.lineTo (12.0f, 3.0f);
    // The circle spans 1 to 14, so it is scaled by 15/13 to fill the 15 x 15 square.
    outline.applyTransform (outline.getTransformToScaleToFit (0.0f, 0.0f, 15.0f, 15.0f, true));

    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath (outline);
    // With an invisible fill only the stroke is seen, and the bar stays visible inside the circle.
    drawable->setFill (juce::FillType (juce::Colours::transparentBlack));
    drawable->setStrokeFill (juce::FillType (factoryIconColour));
    drawable->setStrokeThickness (1.5f);
    return drawable;
}

std::unique_ptr<juce::Drawable> factoryEmptyIcon()
{
    // One transparent pixel gives the button a valid drawable while only its label shows.
    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage (juce::Image (juce::Image::ARGB, 1, 1, true));
    return drawable;
}
}

void WorkflowFactory::getAllToolbarItemIds (juce::Array<int>& ids)
{
    // The casts give the list one element type, as the spacer ids come from a different enum of
    // the base class.
    for (int id : { (int) clearId, (int) runId, (int) bypassAllId, (int) enableAllId, (int) presetsId, (int) fileId, (int) spacerId, (int) flexibleSpacerId })
        ids.add (id);
}

void WorkflowFactory::getDefaultItemSet (juce::Array<int>& ids)
{
    // The flexible spacer takes up the spare width, which pushes File and Run to the right end.
    // Bypass All and Enable All are left out, so they appear only once the user adds them.
    for (int id : { (int) clearId, (int) spacerId, (int) presetsId, (int) flexibleSpacerId, (int) fileId, (int) runId })
        ids.add (id);
}

juce::ToolbarItemComponent* WorkflowFactory::createItem (int itemId)
{
    auto makeButton = [this, itemId] (const char* name, const char* label, std::unique_ptr<juce::Drawable> icon)
    {
        auto* button = new juce::ToolbarButton (itemId, TRANS (label), std::move (icon), nullptr);
        // buttonClicked compares this name, so a change here must be made there too; the
        // translated label plays no part in it.
        button->setName (name);
        button->addListener (this);
        return button;
    };

    switch (itemId)
    {
        case clearId:     return makeButton ("clear", "Clear", factoryCustomisedIcon ("clear2"));
        case runId:       return makeButton ("run", "Run", factoryCustomisedIcon ("run"));
        case bypassAllId: return makeButton ("bypassall", "Bypass All", factoryBypassIcon());
        case enableAllId: return makeButton ("unbypassall", "Enable All", factoryEmptyIcon());
        case fileId:
        {
            auto* button = makeButton ("save", "File", factoryCustomisedIcon ("save"));
            button->setTriggeredOnMouseDown (true);
            return button;
        }
        case presetsId:
        {
            auto* item = new CustomToolbarComboBox();
            item->getComboBox().addListener (this);
            // A safe pointer, so it turns null when the toolbar deletes the item; a newer item
            // replaces an older one.
            presets = item;
            return item;
        }
        default:
            return nullptr;
    }
}

void WorkflowFactory::buttonClicked (juce::Button* button)
{
    const auto name = button->getName();
    // Calling an empty std::function would throw, so an unbound operation is skipped.
    auto call = [] (const std::function<void()>& operation) { if (operation) operation(); };

    if (name == "run")              call (holder.run);
    else if (name == "clear")       call (holder.clear);
    else if (name == "save")        call (holder.fileMenu);
    else if (name == "bypassall")   call (holder.bypassAll);
    else if (name == "unbypassall") call (holder.enableAll);
    else                            jassertfalse;   // a button this factory did not make
}

void WorkflowFactory::comboBoxChanged (juce::ComboBox* comboBox)
{
    // The name is passed because the item ids are only positions in the current list.
    if (holder.loadPreset)
        holder.loadPreset (comboBox->getText());
}
