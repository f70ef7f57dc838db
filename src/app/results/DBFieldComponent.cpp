/*
 * Shows one field of one record as a table cell. setRow looks up the record and keeps it, and
 * paint later draws from what was kept, choosing between the wrapped and the single-line layout by
 * the cell's height. The shared marked value asks for a repaint separately, when it names the
 * record this cell holds.
 */
#include "app/results/DBFieldComponent.h"

#include "foundation/values/QLRecordFieldText.h"

#include "app/results/QLListboxModel.h"
#include "app/results/QLPreciseDuration.h"
#include "database/controller/DatabaseProvider.h"
#include "foundation/values/QLCFDictionary.h"

DBFieldComponent::DBFieldComponent (QLListboxModel& modelToUse, const juce::Value& markedValue)
    : model (modelToUse)
{
    setInterceptsMouseClicks (false, false);
    // The painted cell is kept as an image, so a change in what it shows must reach repaint() to
    // become visible.
    setBufferedToImage (true);
    // Refers to the same underlying value as the caller's, so changes made elsewhere arrive in
    // valueChanged.
    marked.referTo (markedValue);
    marked.addListener (this);
}

DBFieldComponent::~DBFieldComponent()
{
    marked.removeListener (this);
}

void DBFieldComponent::setRow (int newRow, const juce::String& newField, bool isSelected, bool forceRefresh)
{
    jassert (newField.isNotEmpty());
    fieldName = newField;
    // Cleared first: without a provider the cell must not go on showing the previous row's record.
    record = nullptr;

    const bool rowChanged = newRow != row;
    row = newRow;

    if (auto* provider = model.getProvider())
    {
        recordId = provider->recIDAtIndex (row);
        jassert (recordId > 0);
        selected = isSelected;
        record = model.getRecordCache().get (recordId);
        if (record == nullptr)
            record = model.fetchRecord (recordId);

        if (record != nullptr)
        {
            repaint();
            return;
        }
    }

    // Reached only without a provider or a record. An unselected cell that stays on its row keeps
    // its image unless a refresh is forced.
    if (rowChanged || isSelected || forceRefresh)
        repaint();
}

juce::TextLayout DBFieldComponent::layoutWrapped (const juce::String& text, const juce::Font& font, juce::Colour colour, float width)
{
    juce::AttributedString string;
    string.setJustification (juce::Justification::topLeft);
    string.append (text, font, colour);

    juce::TextLayout layout;
    layout.createLayout (string, width);
    return layout;
}

juce::TextLayout DBFieldComponent::layoutSingleLine (juce::String text, const juce::Font& font, juce::Colour colour, float width)
{
    text = text.replace ("\r\n", "  ");

    juce::AttributedString string;
    string.setJustification (juce::Justification::topLeft);
    string.setWordWrap (juce::AttributedString::none);
    string.append (text, font, colour);

    juce::TextLayout layout;
    // Laid out far wider than a cell, so that the full line can be measured and then cut glyph by
    // glyph below.
    layout.createLayout (string, 1.0e6f);

    if (layout.getNumLines() == 0 || layout.getLine (0).getLineBoundsX().getEnd() <= width)
        return layout;

    juce::Array<int> dotGlyphs;
    juce::Array<float> dotOffsets;
    font.getGlyphPositions (".", dotGlyphs, dotOffsets);
    // The offsets hold one entry more than the glyphs, the end of the last one, so the difference
    // of the first two is the width of a dot.
    if (dotGlyphs.isEmpty() || dotOffsets.size() < 2)
        return layout;

    const auto dotCode = dotGlyphs.getFirst();
    const auto dotAdvance = dotOffsets[1] - dotOffsets[0];

    // The first glyph (from the fourth of its run on) that passes the width; the three glyphs
    // before it make room for the dots, so the shown text never runs past the cell.
    auto& line = layout.getLine (0);
    for (auto* run : line.runs)
    {
        auto& glyphs = run->glyphs;
        // Starting at 4 keeps firstRemoved at 1 or more, so a shortened run retains at least one
        // glyph of its text before the dots.
        for (int i = 4; i < glyphs.size(); ++i)
        {
            const auto& glyph = glyphs.getReference (i);
            // Glyph anchors are relative to the line's origin, which therefore has to be added.
            if (line.lineOrigin.x + glyph.anchor.x + glyph.width <= width)
                continue;

            // If glyph 10 is the first past the width, glyphs 7 onwards go, 0 to 6 stay, and the
            // dots become 7, 8 and 9.
            const int firstRemoved = i - 3;
            // A copy, taken before the removal, so that the first dot stands where the first
            // removed glyph stood.
            auto anchor = glyphs.getReference (firstRemoved).anchor;
            glyphs.removeRange (firstRemoved, glyphs.size() - firstRemoved);

            for (int d = 0; d < 3; ++d)
            {
                glyphs.add (juce::TextLayout::Glyph (dotCode, anchor, dotAdvance));
                anchor.x += dotAdvance;
            }

            // The run's range is kept as long as its glyph list, here 7 + 3 = 10 from its start.
            run->stringRange.setEnd (run->stringRange.getStart() + glyphs.size());
            return layout;
        }
    }

    return layout;
}

void DBFieldComponent::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();

    g.setColour (model.getGridColour());
    g.drawRect (getLocalBounds(), 1);
    g.fillRect (width - 1, 0, 1, height);
    g.fillRect (0, height - 1, width, 1);

    // The grid is already drawn, so a cell without a record still shows its frame.
    if (model.getProvider() == nullptr || record == nullptr)
        return;

    const auto colour = model.getTextColour (row, recordId, selected);
    auto text = recordFieldText (*record, fieldName);
    if (text.isEmpty())
        return;

    // "3:25.417" is cut to "3:25"; a text without a point stays whole.
    if (fieldName == "Duration" && ! QLPreciseDuration::isOn())
        text = text.upToFirstOccurrenceOf (".", false, false);

    const auto font = model.getFont();
    // Two pixels are left free on each side: a cell 100 wide gives the text 96.
    const auto textWidth = (float) (width - 4);

    // With a font height of 14, a cell of 28 still takes the single line and one of 29 wraps.
    if ((float) height > 2.0f * font.getHeight())
        layoutWrapped (text, font, colour, textWidth).draw (g, { 2.0f, 0.0f, textWidth, (float) height });
    else
        layoutSingleLine (text, font, colour, textWidth).draw (g, { 2.0f, 2.0f, textWidth, (float) (height - 4) });
}

void DBFieldComponent::valueChanged (juce::Value&)
{
    const int id = (int) marked.getValue();
    // The comparison uses the record held now, so a reused cell reacts to its current record; -1
    // matches no cell.
    if (id != -1 && id == recordId)
        repaint();
}
