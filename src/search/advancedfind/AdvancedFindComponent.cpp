#include "search/advancedfind/AdvancedFindComponent.h"

#include "app/preferences/QLApplication.h"
#include "search/advancedfind/AdvancedFindComponentModel.h"
#include "search/advancedfind/AdvancedFindInnerComponent.h"
#include "search/advancedfind/AdvancedFindInnerComponentRow.h"

namespace
{
/** The text cut at every space, tab, CR and LF; adjacent blanks give empty pieces, and quotes
    mean nothing. An empty text gives no piece. */
juce::StringArray advancedFindSplitValue (const juce::String& text)
{
    juce::StringArray pieces;
    if (text.isEmpty())
        return pieces;

    juce::String piece;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
        {
            pieces.add (piece);
            piece.clear();
        }
        else
        {
            piece += juce::String::charToString (c);
        }
    }
    pieces.add (piece);
    return pieces;
}
}

AdvancedFindComponent::AdvancedFindComponent (const juce::String& name, std::shared_ptr<AdvancedFindComponentModel> m)
    : juce::Viewport (name), model (std::move (m))
{
    holder = new AdvancedFindInnerComponent (this);
    setViewedComponent (holder, true);
    getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff555555));
}

AdvancedFindComponent::~AdvancedFindComponent()
{
    // The rows unregister from this listener as they go, so they go while it still exists.
    setViewedComponent (nullptr);
}

SearchCriteria AdvancedFindComponent::buildSearchCriteria()
{
    SearchCriteria criteria;
    if (model == nullptr)
        return criteria;

    auto app = QLApplication::getInstance();

    for (int i = 0; i < holder->getNumRows(); ++i)
    {
        auto* row = holder->getRow (i);
        const int id = row->getOperatorMenu().getSelectedId();

        // A row whose menus are empty (no database when it was made) states no condition.
        if (id < 1)
            continue;

        const auto field = app->delocalise (row->getFieldMenu().getText());
        const int datatype = model->getDataType (field);
        const auto text = row->getValueEditor().getText();

        const auto add = [&] (const juce::String& value)
        {
            SearchCriterion::Ptr c (new SearchCriterion());
            c->field = field;
            c->type = id - 1;
            c->datatype = datatype;
            c->value = value;
            criteria.add (c);
        };

        if (id == AdvancedFindInnerComponentRow::isId)
            add (text);
        else if (id == AdvancedFindInnerComponentRow::isEmptyId)
            add ({});
        else
            for (const auto& piece : advancedFindSplitValue (text))
                add (piece);
    }

    return criteria;
}

void AdvancedFindComponent::textEditorReturnKeyPressed (juce::TextEditor&)
{
    searchRequested();
}

void AdvancedFindComponent::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    cancelRequested();
}

void AdvancedFindComponent::resized()
{
    juce::Viewport::resized();
    holder->setSize (getWidth() - getScrollBarThickness(), holder->getHeight());
}
