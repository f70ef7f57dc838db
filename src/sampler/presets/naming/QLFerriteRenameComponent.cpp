#include "sampler/presets/naming/QLFerriteRenameComponent.h"

#include "app/branding/QLCustomization.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "sampler/presets/naming/QLFerriteNaming.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/layout/QLYogaLayout.h"

FieldChooser::FieldChooser (const juce::ValueTree& e)
    : entry (e)
{
    arrow.addTriangle (0.0f, 0.0f, 6.0f, 0.0f, 3.0f, 3.0f);
}

void FieldChooser::paint (juce::Graphics& g)
{
    g.setFont (font);
    g.setColour (juce::Colours::lightgrey.withAlpha (0.5f));
    g.fillPath (arrow, juce::AffineTransform::translation (0.0f, 10.0f));
    g.setColour (juce::Colours::lightgrey);
    g.drawFittedText (entry["src"].toString(), getLocalBounds().withTrimmedLeft (8), juce::Justification::centredLeft, 1);
}

std::unique_ptr<juce::PopupMenu> FieldChooser::buildMenu() const
{
    auto* panel = findParentComponentOfClass<QLFerriteNaming>();
    if (panel == nullptr || panel->getFieldList() == nullptr)
        return nullptr;

    const auto own = entry["src"].toString();
    const auto list = entry.getParent();
    auto menu = std::make_unique<juce::PopupMenu>();
    const auto& fields = *panel->getFieldList();
    for (int i = 0; i < fields.size(); ++i)
    {
        bool used = false;
        for (const auto& other : list)
            used = used || other["src"].toString() == fields[i];
        menu->addItem (i + 1, fields[i], ! used, fields[i] == own);
    }
    return menu;
}

void FieldChooser::applyChoice (int result)
{
    auto* panel = findParentComponentOfClass<QLFerriteNaming>();
    if (result <= 0 || panel == nullptr || panel->getFieldList() == nullptr || result > panel->getFieldList()->size())
        return;
    entry.removeProperty ("valid", nullptr);
    entry.setProperty ("src", (*panel->getFieldList())[result - 1], nullptr);
}

void FieldChooser::mouseDown (const juce::MouseEvent&)
{
    auto menu = buildMenu();
    if (menu == nullptr)
        return;
    juce::Component::SafePointer<FieldChooser> safe (this);
    menu->showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe] (int result)
    {
        if (safe != nullptr)
            safe->applyChoice (result);
    });
}

//==============================================================================
QLFerriteRenameComponent::QLFerriteRenameComponent (const juce::ValueTree& e, juce::UndoManager* undo)
    : entry (e), undoManager (undo)
{
    toggle.getToggleStateValue().referTo (entry.getPropertyAsValue ("state", nullptr));
    addAndMakeVisible (toggle);

    chooser = std::make_unique<FieldChooser> (entry);
    addAndMakeVisible (*chooser);

    valueLabel.getTextValue().referTo (entry.getPropertyAsValue ("value", nullptr));
    valueLabel.setJustificationType (juce::Justification::centredLeft);
    valueLabel.setEditable (true, false, false);
    valueLabel.setColour (juce::Label::textColourId, juce::Colours::lightgrey);
    valueLabel.setColour (juce::Label::outlineColourId, juce::Colours::darkgrey);
    addAndMakeVisible (valueLabel);

    deleteButton = std::make_unique<QLInterfaceButton> ("delbutton", false);
    QLInterfaceButtonStyle style;
    style.normalPath = QLCustomization::getInstance()->getPath ("trash");
    style.fillColour = 0xff8ce8fc;
    style.width = style.height = 20;
    style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = 3;
    deleteButton->setStyle (style, false);
    // Removing the entry deletes this row with its button: not from inside the button's click.
    deleteButton->clicked.connect ([this] (bool)
    {
        juce::MessageManager::callAsync ([row = juce::Component::SafePointer<QLFerriteRenameComponent> (this)]
        {
            if (row != nullptr)
                row->removeEntry();
        });
    });
    addAndMakeVisible (*deleteButton);

    layout.reset (QLFlexNode::create());
    layout->setFlexDirection (QLFlexNode::Direction::Row);
    const auto add = [this] (juce::Component* component, float width)
    {
        auto* node = layout->appendNewChild (component, width, 20.0f);
        return node;
    };
    add (&toggle, 25.0f);
    add (chooser.get(), 125.0f);
    add (&valueLabel, QLFlexNode::undefined)->setFlexGrow (1.0f);
    auto* deleteNode = add (deleteButton.get(), 20.0f);
    deleteNode->setMargin (QLFlexNode::Edge::Top, -2.0f);
    deleteNode->setMargin (QLFlexNode::Edge::Right, 20.0f);
}

QLFerriteRenameComponent::~QLFerriteRenameComponent() = default;

void QLFerriteRenameComponent::removeEntry()
{
    if (! QLAlertPresenter::askOkCancel ("Remove this entry", "Are you sure you want to remove this entry?"))
        return;
    auto parent = entry.getParent();
    if (parent.isValid())
        parent.removeChild (entry, nullptr);
}

void QLFerriteRenameComponent::resized()
{
    layout->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyLayout (layout.get(), 0, 0, false);
}
