#pragma once

#include "QLJuce.h"

#include <functional>

/**
    The spell-check panel of the results list: it walks rows of the results, reads one field of
    each record, and offers corrections that its owner applies. What it knows of the records it
    asks through the five functions its owner sets.

    This is the panel's face as its owner (the application controller, which keeps it in the
    spell-check tool window) uses it: startCheck shows "Checking" with the field and keeps the
    rows; the checking thread and its word list come with the spell-check work, which then calls
    showRow, applyCorrection and finished. Message thread only.
*/
class QLSpellCheckWorker : public juce::Component
{
public:
    QLSpellCheckWorker();
    ~QLSpellCheckWorker() override;

    /** Row of the results -> record id. */
    std::function<int (int row)> recIDForRow;
    /** Record id and field -> the field's text. */
    std::function<juce::String (int recID, const juce::String& field)> textOfField;
    /** The row being checked, to be shown. */
    std::function<void (int row)> showRow;
    /** A correction the user accepted: record id, field, new text ("" clears the field). */
    std::function<void (int recID, const juce::String& field, const juce::String& text)> applyCorrection;
    /** Every row has been checked. */
    std::function<void()> finished;

    /** Stops a running check and starts one on the rows and field (none: the panel idles). */
    void startCheck (const juce::Array<int>& rows, const juce::String& field);

    const juce::Array<int>& getRows() const noexcept  { return rows; }
    juce::String getField() const                     { return field; }
    juce::String getStatusText() const                { return status.getText(); }

    void resized() override;

private:
    juce::Label status;
    juce::Array<int> rows;
    juce::String field;

    JUCE_DECLARE_NON_COPYABLE (QLSpellCheckWorker)
};
