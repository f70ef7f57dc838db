#pragma once

#include "QLJuce.h"

class AdvancedFindComponent;
class AdvancedFindInnerComponentRow;

/** The criteria holder of the Advanced Find window: the condition rows, one under the other,
    always at least one. The viewport of AdvancedFindComponent owns it; message thread only. */
class AdvancedFindInnerComponent : public juce::Component
{
public:
    explicit AdvancedFindInnerComponent (AdvancedFindComponent* owner);
    ~AdvancedFindInnerComponent() override;

    /** Appends a row, lays the rows out and gives the new row the keyboard focus. */
    void addRow();
    /** Removes and deletes the row, unless it is the only one. */
    void removeRow (AdvancedFindInnerComponentRow* row);
    void focusLastRow();

    int getNumRows() const noexcept  { return rows.size(); }
    AdvancedFindInnerComponentRow* getRow (int index) const noexcept  { return rows[index]; }

    /** Row i at (8, 8 + 48 i), 40 high; the holder 8 + 48 n high. */
    void layoutRows();
    /** The only row hides its minus button; with several, only the last shows its plus. */
    void updateRowButtons();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    AdvancedFindComponent* owner;
    juce::OwnedArray<AdvancedFindInnerComponentRow> rows;

    JUCE_DECLARE_NON_COPYABLE (AdvancedFindInnerComponent)
};
