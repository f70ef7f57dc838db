#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

#include <functional>
#include <vector>

/**
    The main window's results table ("mainListbox"): a table whose rows and cells come from the
    results list model. Rows dragged out show the customisation's "dragimage" (a transparent
    48 x 48 picture without one), and a tag dragged onto a row is accepted while exactly one row
    is selected and reported through tagDroppedOnRow. Owned by the main content.
*/
class QLTableListBox : public juce::TableListBox,
                       public juce::DragAndDropTarget
{
public:
    explicit QLTableListBox (const juce::String& name = "mainListbox");
    ~QLTableListBox() override;

    boost::signals2::signal<void (int row)> tagDroppedOnRow;

    juce::ScaledImage createSnapshotOfRows (const juce::SparseSet<int>& rows, int& x, int& y) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    /** Posts the callback to the message loop once the table has next painted: for reads that
        would compete with a first screen for the library. At once (posted) when the table is not
        on the screen, where no paint comes. */
    void afterNextPaint (std::function<void()> callback);
    void paintOverChildren (juce::Graphics&) override;

private:
    std::vector<std::function<void()>> afterPaint;

    JUCE_DECLARE_NON_COPYABLE (QLTableListBox)
};
