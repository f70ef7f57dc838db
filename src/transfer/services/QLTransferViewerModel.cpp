#include "transfer/services/QLTransferViewerModel.h"

void QLTransferViewerModel::addPath (const juce::String& path)
{
    rows.insert (0, Row { path, false });
}

void QLTransferViewerModel::clear()
{
    rows.clear();
}

juce::String QLTransferViewerModel::getPathAt (int index) const
{
    return juce::isPositiveAndBelow (index, rows.size()) ? rows.getReference (index).path : juce::String();
}

void QLTransferViewerModel::setUsed (bool used, int index)
{
    if (juce::isPositiveAndBelow (index, rows.size()))
        rows.getReference (index).used = used;
}

bool QLTransferViewerModel::isUsed (int index) const
{
    return juce::isPositiveAndBelow (index, rows.size()) && rows.getReference (index).used;
}

void QLTransferViewerModel::setColours (juce::Colour newText, juce::Colour newHighlight)
{
    text = newText;
    highlight = newHighlight;
}

int QLTransferViewerModel::getNumRows()
{
    return rows.size();
}

void QLTransferViewerModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (row, rows.size()))
        return;

    if (selected)
        g.fillAll (highlight);

    const auto& entry = rows.getReference (row);
    // A used file is drawn dimmer, so that what is still to be placed stands out.
    g.setColour (entry.used ? text.withMultipliedAlpha (0.5f) : text);
    g.setFont (13.0f);
    g.drawText (juce::File (entry.path).getFileName(), 6, 0, width - 12, height, juce::Justification::centredLeft, true);
}

juce::var QLTransferViewerModel::getDragSourceDescription (const juce::SparseSet<int>&)
{
    return "transferViewerDrag";
}

juce::String QLTransferViewerModel::getTooltipForRow (int row)
{
    if (! juce::isPositiveAndBelow (row, rows.size()))
        return {};

    const juce::File file (rows.getReference (row).path);
    return file.existsAsFile() ? juce::String() : file.getFileName() + " - File Not Found Error";
}
