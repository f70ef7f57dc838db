/*
 * Links a panel's controls to the sampler in both directions. Outward, the listener callbacks all
 * end in sendParameter, which pushes a record onto the holder's queue; inward, setControlValue
 * finds the control by its id in one of four maps. A control's name is its key, so it must be set
 * before the control is added. The remaining code registers the font files the panels use and
 * draws their common background, title and labels.
 */
#include "sampler/panels/base/QLFXBase.h"

#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "sampler/pages/slider/QLSamplerSlider.h"
#include "sampler/panels/base/SamplerValue.h"
#include "sampler/panels/base/SamplerValueListener.h"
#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLEmbeddedFonts.h"
#include "widgets/freetype/QLFreeType.h"
#include "widgets/freetype/QLProgramFonts.h"

namespace
{
// The panels' logged assertions keep the source and line that support tools match on.
constexpr const char* fxBaseSource = "QLFXBase.cpp";
constexpr int firstFontRefusedLine = 52, secondFontRefusedLine = 54;
constexpr int adoptWithoutIdLine = 189, nullSamplerValueLine = 215;

// A sampler slider is a juce::Slider; this library only ever uses it as one (its own members are
// the pages' library's).
juce::Slider* asSlider (QLSamplerSlider* slider) noexcept
{
    // The implicit conversion needs the full slider class, which the panel's header only declares.
    return slider;
}

QLFXBase::FontFile embeddedFontFile (QLEmbeddedFonts::Face face)
{
    const auto data = QLEmbeddedFonts::get (face);
    // Null names make registerFontFiles file the face under the names inside the font itself.
    return { data.bytes, data.size, nullptr, nullptr };
}
}

//==============================================================================
void QLFXBase::registerFontFiles (const FontFile* files, int count)
{
    // This reference keeps the registry alive while its cache manager is used below.
    auto freeType = QLFreeType::getInstance();
    auto& cache = freeType->getCacheManager();
    for (int i = 0; i < count; ++i)
    {
        const auto& file = files[i];
        const bool added = file.family != nullptr
                               ? cache.addFontFile (file.data, file.size, file.family, file.style)
                               : cache.addFontFile (file.data, file.size);
        if (! added && i < 2)
            juce::logAssertion (fxBaseSource, i == 0 ? firstFontRefusedLine : secondFontRefusedLine);
    }
}

void QLFXBase::registerPanelFonts()
{
    // The table below stores only a pointer to these bytes, so they are taken by reference and not
    // from a local copy.
    const auto& oneSlot = QLProgramFonts::oneSlotFontData();
    // The order matters: registerFontFiles logs refusals by position, for the first two entries
    // only. A new face belongs at the end, or the logged lines would point at other fonts.
    const FontFile files[] = {
        embeddedFontFile (QLEmbeddedFonts::bebasNeue),
        { oneSlot.getData(), (int) oneSlot.getSize(), QLProgramFonts::oneSlotFamily, QLProgramFonts::oneSlotStyle },
        embeddedFontFile (QLEmbeddedFonts::oswaldDemiBold),
        embeddedFontFile (QLEmbeddedFonts::oswaldRegular),
        embeddedFontFile (QLEmbeddedFonts::dinBold),
        embeddedFontFile (QLEmbeddedFonts::dinBlack),
    };
    registerFontFiles (files, (int) juce::numElementsInArray (files));
}

//==============================================================================
QLFXBase::QLFXBase (QLLayerParameterHolder& h) : holder (&h)
{
    auto freeType = QLFreeType::getInstance();
    fontRegistry = freeType.get();
    // The files are registered before the FTFont objects below refer to their families by name.
    registerPanelFonts();
    labelFont = new FTFont ("Oswald Regular", "Regular", 12);
    titleFont = new FTFont ("Oswald", "DemiBold", 15);
    const FontFile tiny = embeddedFontFile (QLEmbeddedFonts::volterGoldfish);
    // The result is not checked here; the drawing methods test hasFace and leave the text out when
    // a face is missing.
    freeType->getCacheManager().addFontFile (tiny.data, tiny.size);
    smallFont = new FTFont (QLProgramFonts::tinyFamily, QLProgramFonts::tinyStyle, 9);

    // The panel is painted into a cached image, so a change in its look appears only after a
    // repaint, as colourChanged requests.
    setBufferedToImage (true);
    valueListener = std::make_unique<SamplerValueListener> ([this] (juce::Value& v) { handleValueChange (v); });
    // setColour calls colourChanged, and during construction that reaches this class's version,
    // not a subclass's override.
    setColour (juce::TabbedComponent::backgroundColourId, juce::Colour (panelColour));
}

QLFXBase::~QLFXBase()
{
    // The listener's callback reads samplerValues through this panel, so it goes before the maps
    // are emptied.
    valueListener.reset();
    smallFont = nullptr;
    titleFont = nullptr;
    labelFont = nullptr;
    // Clearing drops plain pointers only; no control is deleted here.
    samplerSliders.clear();
    sliders.clear();
    buttons.clear();
    samplerValues.clear();
}

//==============================================================================
void QLFXBase::addButton (juce::Button* button, bool makeVisible)
{
    if (button == nullptr)
    {
        jassertfalse;
        return;
    }
    button->setWantsKeyboardFocus (false);
    if (makeVisible)
        addAndMakeVisible (button);
    // Listening does not depend on makeVisible: a button that is not added here still sends its
    // clicks, but the caller has to give it a parent.
    button->addListener (this);
    // A second button of the same name replaces the entry. The first one still sends, but
    // setControlValue and findButton no longer reach it.
    buttons[button->getName().toStdString()] = button;
}

void QLFXBase::addSamplerSlider (QLSamplerSlider* slider, bool makeVisible)
{
    if (slider == nullptr)
    {
        jassertfalse;
        return;
    }
    auto* plain = asSlider (slider);
    if (makeVisible)
        addAndMakeVisible (plain);
    plain->addListener (this);
    // Filed apart from the plain sliders, so findSlider does not return this one.
    samplerSliders[plain->getName().toStdString()] = slider;
}

void QLFXBase::addSlider (juce::Slider* slider, bool makeVisible)
{
    if (slider == nullptr)
    {
        jassertfalse;
        return;
    }
    if (makeVisible)
        addAndMakeVisible (slider);
    slider->addListener (this);
    sliders[slider->getName().toStdString()] = slider;
}

void QLFXBase::addSamplerValue (SamplerValue* value)
{
    if (value == nullptr)
    {
        juce::logAssertion (fxBaseSource, nullSamplerValueLine);
        return;
    }
    samplerValues[value->parameterId.toStdString()] = value;
    // One listener serves all the values, so handleValueChange has to work out which of them
    // changed.
    value->value.addListener (valueListener.get());
}

// The entries are copied once, so the child must have filed its controls before this call; those
// it adds later are not found from this panel. The copies are plain pointers and must not be used
// after the child's controls are gone.
void QLFXBase::adoptControls (QLFXBase* child, bool makeVisible)
{
    if (child == nullptr)
    {
        jassertfalse;
        return;
    }
    // A missing id is only logged, and the adoption still goes ahead.
    if (child->getComponentID().isEmpty())
        juce::logAssertion (fxBaseSource, adoptWithoutIdLine);

    // insert keeps an id this panel already has.
    samplerSliders.insert (child->samplerSliders.begin(), child->samplerSliders.end());
    sliders.insert (child->sliders.begin(), child->sliders.end());
    buttons.insert (child->buttons.begin(), child->buttons.end());
    samplerValues.insert (child->samplerValues.begin(), child->samplerValues.end());

    if (makeVisible)
        addAndMakeVisible (child);
}

//==============================================================================
void QLFXBase::sendParameter (const juce::String& parameterId, float value, bool flag)
{
    QLSamplerControlQueue::Record record;
    // The index is read at each send, so a record carries the holder's slot number of that moment.
    record.slot = (int32_t) holder->slotIndex;
    // The record carries no text, only this 32-bit hash, so the reader must hash the same id in
    // the same way, and two ids with equal hashes could not be told apart.
    record.idHash = (int32_t) parameterId.hashCode();
    record.value = value;
    record.notify = flag ? 1 : 0;   // the flag byte, then three zero bytes
    holder->getControlQueue().push (record);
}

void QLFXBase::buttonClicked (juce::Button* button)
{
    // The toggle state is sent, not the click itself: a button that does not toggle while off
    // sends 0 at every click.
    sendParameter (button->getName(), button->getToggleState() ? 1.0f : 0.0f, false);
}

void QLFXBase::sliderValueChanged (juce::Slider* slider)
{
    sendParameter (slider->getName(), (float) slider->getValue(), false);
}

void QLFXBase::handleValueChange (juce::Value& changed)
{
    for (auto& [id, samplerValue] : samplerValues)
    {
        // The Value passed in need not be the stored object, so the underlying sources are
        // compared. The search stops at the first match in id order, so two ids sharing a source
        // would send one record, for the first id.
        if (samplerValue->value.refersToSameSourceAs (changed))
        {
            sendParameter (samplerValue->parameterId, (float) changed.getValue(), false);
            return;
        }
    }
}

void QLFXBase::colourChanged()
{
    repaint();
}

//==============================================================================
bool QLFXBase::setControlValue (const juce::String& parameterId, float value, juce::NotificationType notification)
{
    // Callers pushing the layer's state into the panel should pass dontSendNotification, since a
    // notified slider or button calls back into this panel and queues the value again.
    const auto key = parameterId.toStdString();
    if (const auto v = samplerValues.find (key); v != samplerValues.end())
    {
        // The notification argument has no effect on this branch.
        v->second->setValue (value);
        return true;
    }
    if (const auto s = samplerSliders.find (key); s != samplerSliders.end())
    {
        // What the knob's own setter does: the layer's values are the knob's normalised values.
        asSlider (s->second)->setValue ((double) value, notification);
        return true;
    }
    if (const auto s = sliders.find (key); s != sliders.end())
    {
        s->second->setValue (value, notification);
        return true;
    }
    if (const auto b = buttons.find (key); b != buttons.end())
    {
        // Exactly 0.5 counts as off; 0.51 switches the button on.
        b->second->setToggleState (value > 0.5f, notification);
        return true;
    }
    return false;
}

juce::Button* QLFXBase::findButton (const juce::String& parameterId) const
{
    const auto found = buttons.find (parameterId.toStdString());
    return found != buttons.end() ? found->second : nullptr;
}

juce::Slider* QLFXBase::findSlider (const juce::String& parameterId) const
{
    const auto found = sliders.find (parameterId.toStdString());
    return found != sliders.end() ? found->second : nullptr;
}

QLSamplerSlider* QLFXBase::findSamplerSlider (const juce::String& parameterId) const
{
    const auto found = samplerSliders.find (parameterId.toStdString());
    return found != samplerSliders.end() ? found->second : nullptr;
}

SamplerValue* QLFXBase::findSamplerValue (const juce::String& parameterId) const
{
    const auto found = samplerValues.find (parameterId.toStdString());
    return found != samplerValues.end() ? found->second : nullptr;
}

//==============================================================================
void QLFXBase::paintBackground (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // The false keeps a parent's colour out: the fill is the colour set on this panel, or else the
    // look and feel's.
    g.fillAll (findColour (juce::TabbedComponent::backgroundColourId, false));
    g.setColour (juce::Colour (topLineColour));
    g.drawLine (0.0f, 0.5f, w, 0.5f, 1.0f);
    // With the default background this lower line matches the fill, so it shows only after the
    // background colour has been changed.
    g.setColour (juce::Colour (panelColour));
    g.drawLine (0.0f, h - 0.5f, w, h - 0.5f, 1.0f);
}

void QLFXBase::drawTitle (juce::Graphics& g, const juce::String& title, int titleWidth)
{
    juce::Path box;
    // The half-pixel offsets let the 1 pixel outline fall on whole pixels. A title width of 80
    // gives a box 105 wide, from 0.5 to 105.5.
    box.addRoundedRectangle (0.5f, 4.5f, (float) (titleWidth + 25), 20.0f, 3.0f);
    g.setColour (juce::Colour (titleBoxColour));
    g.fillPath (box);
    g.setColour (juce::Colours::black);
    g.strokePath (box, juce::PathStrokeType (1.0f, juce::PathStrokeType::beveled, juce::PathStrokeType::butt));
    // The text may run to the panel's right edge, as its width is limited by the panel and not by
    // the box.
    drawFaceText (titleFont.get(), g, title, 31, 20, getWidth() - 31, juce::Colour (titleColour));
}

void QLFXBase::drawLabel (juce::Graphics& g, const juce::String& text, int x, int y)
{
    if (labelFont == nullptr || ! labelFont->hasFace())
        return;
    // Here y goes to drawText unchanged, as the top of the text, whereas drawFaceText starts from
    // a baseline.
    labelFont->drawText (g, x, y, 100, text, juce::Colour (labelColour));
}

void QLFXBase::drawFaceText (FTFont* font, juce::Graphics& g, const juce::String& text, int x, int baseline, int maxWidth,
                             juce::Colour colour)
{
    if (font == nullptr || ! font->hasFace() || text.isEmpty())
        return;
    int xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    if (! font->getTextBounds (text, xMin, xMax, yMin, yMax) || xMin > xMax || yMin > yMax)
        return;   // no ink, or the size lookup failed
    // The bounds are measured from the baseline with y upwards, while drawText takes the top of
    // the ink. For a title at x 31 and baseline 20 with xMin 1 and yMax 11, the ink starts at (32,
    // 9).
    font->drawText (g, x + xMin, baseline - yMax, maxWidth, text, colour);
}
