/*
 * Holds the paths and their used marks and answers the list box's calls from them. Nothing here
 * tells the list that rows have changed, so the caller must have it update or repaint. Row numbers
 * outside the array, negative ones included, are ignored or give an empty or false result. A
 * double click reads the file's metadata and hands on a filled playerAttributes.
 */
#include "transfer/services/QLTransferViewerModel.h"

#include "foundation/values/QLCFDictionary.h"
#include "scanning/services/QLAudioScanner.h"

#include <boost/make_shared.hpp>

void QLTransferViewerModel::addPath (const juce::String& path)
{
    // Earlier rows move down by one: a path at row 0 is at row 1 after the next addition, so row
    // numbers kept from before no longer fit.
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
    // An empty string means no tooltip, so only a missing file gets one.
    return file.existsAsFile() ? juce::String() : file.getFileName() + " - File Not Found Error";
}

void QLTransferViewerModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    const juce::File file (getPathAt (row));
    // An AAF composition is no sound to play; a file that has gone is left alone.
    if (! rowOpened || ! juce::File::isAbsolutePath (getPathAt (row)) || ! file.existsAsFile()
        || file.getFileExtension() == ".aaf")
        return;

    QLAudioScanner scanner (file);
    auto metadata = scanner.isValid() ? scanner.getMetadata() : nullptr;
    // Without usable metadata an empty dictionary stands in, so there is one to write to and pass
    // on. "_UMID" is then overwritten in either case, and becomes empty when "_XferUmid" is
    // absent.
    if (metadata == nullptr)
        metadata = boost::make_shared<QLCFDictionary>();
    // The transfer keeps its source's identity under "_XferUmid".
    metadata->setString (metadata->hasKey ("_XferUmid") ? metadata->getString ("_XferUmid") : juce::String(), "_UMID");

    playerAttributes sound;
    sound.sourceType = 2;
    sound.sourceFile = file;
    sound.sourcePath = file.getFullPathName();
    sound.metadata = metadata;
    rowOpened (sound);
}
