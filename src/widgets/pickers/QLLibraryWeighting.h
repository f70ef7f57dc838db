#pragma once

#include "QLJuce.h"

#include <memory>

/**
    The modal window in which the user orders the library names of the library weighting: drags,
    an alphabetical sort, and export and import of the order as a text file. The list is shared
    between the caller and the window's content, which edits it in place; on a modal result of 1
    (OK) the caller stores it as the weighting order, on 0 (Cancel or the close button) it
    discards it. The caller owns the window and runs it modally (runModalLoop); the window owns
    its QLLibraryContent.
*/
class QLLibraryWeighting : public juce::DocumentWindow
{
public:
    explicit QLLibraryWeighting (std::shared_ptr<juce::StringArray> libraries);
    ~QLLibraryWeighting() override;

    /** Ends the modal loop with 0, as Cancel does. */
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLLibraryWeighting)
};
