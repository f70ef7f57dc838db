/*
 * Edits one shared list of names in place, by sorting, importing or dragging, while the list-box
 * model reads the same object, so an edit needs only a refresh of the list box to show. Button
 * clicks start one of these actions or the export, or end the window's modal loop. A drag is
 * applied while it moves: entering notes the selected row, each move shifts that name and updates
 * the noted row, and the drop has nothing left to do. Import builds a complete new order first and
 * assigns it only when it is not empty.
 */
#include "widgets/pickers/QLLibraryContent.h"
#include "platform/files/FileReplacement.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "widgets/pickers/QLLibraryModel.h"
#include "platform/files/RegularFileRead.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

QLLibraryContent::QLLibraryContent (std::shared_ptr<juce::StringArray> libraryList)
    : libraries (libraryList),
      model (std::make_unique<QLLibraryModel> (libraryList)),
      listBox (std::make_unique<juce::ListBox> ("LibraryListBox", model.get()))
{
    listBox->setMultipleSelectionEnabled (false);
    addAndMakeVisible (*listBox);
    for (auto* button : { &okButton, &cancelButton, &alphaSortButton, &importButton, &exportButton })
    {
        addAndMakeVisible (*button);
        button->addListener (this);
    }
    cancelButton.addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
}

QLLibraryContent::~QLLibraryContent()
{
    // The list box holds a bare pointer to the model, so it goes first.
    listBox.reset();
    model.reset();
}

juce::TextButton& QLLibraryContent::getButton (const juce::String& name)
{
    // Matched by the visible text, so renaming a button changes its key here; an unknown name
    // asserts and gives the OK button.
    for (auto* button : { &okButton, &cancelButton, &alphaSortButton, &importButton, &exportButton })
        if (button->getButtonText() == name)
            return *button;
    jassertfalse;
    return okButton;
}

void QLLibraryContent::resized()
{
    const auto w = getWidth(), h = getHeight();
    listBox->setBounds (0, 0, w, h - 40);
    okButton.setBounds (w - 100, h - 30, 80, 20);
    cancelButton.setBounds (w - 200, h - 30, 80, 20);
    alphaSortButton.setBounds (w - 300, h - 30, 80, 20);
    importButton.setBounds (10, h - 30, 80, 20);
    exportButton.setBounds (100, h - 30, 80, 20);
    listBox->updateContent();
}

void QLLibraryContent::buttonClicked (juce::Button* button)
{
    if (button == &okButton || button == &cancelButton)
    {
        if (auto* window = getParentComponent())
            window->exitModalState (button == &okButton ? 1 : 0);
    }
    else if (button == &alphaSortButton)
    {
        alphaSort();
    }
    else if (button == &exportButton)
    {
        exportList();
    }
    else if (button == &importButton)
    {
        importList();
    }
}

void QLLibraryContent::alphaSort()
{
    if (libraries != nullptr)
        libraries->sort (true);
    listBox->repaint();
}

void QLLibraryContent::exportList()
{
    if (libraries == nullptr)
        return;

    QLChooserRequest request;
    request.title = "Choose the location to save the library order";
    request.patterns = "*.txt";
    request.mode = QLChooserRequest::Mode::save;
    request.warnAboutOverwriting = true;
    auto target = QLChooserPresenter::chooseOne (request);
    if (target == juce::File())
        return;
    // The last extension is replaced, not added to: "order.csv" and "order" both become
    // "order.txt".
    if (! target.hasFileExtension ("txt"))
        target = target.withFileExtension ("txt");

    // Written beside the target and then moved over it: the old file survives a failed write.
    const auto text = libraries->joinIntoString ("\r");
    const bool written = writeFileWhole (target, [&text] (juce::OutputStream& out)
    {
        return out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }).wasOk();

    if (! written)
    {
        juce::Logger::writeToLog ("Library order export failed: " + target.getFullPathName());
        QLAlertPresenter::showMessage ("Write Error", "The library order could not be written to " + target.getFullPathName());
    }
}

void QLLibraryContent::importList()
{
    if (libraries == nullptr)
        return;

    QLChooserRequest request;
    request.title = "Choose the text file to import library order";
    request.patterns = "*.txt";
    request.mode = QLChooserRequest::Mode::openFiles;
    const auto source = QLChooserPresenter::chooseOne (request);
    if (source == juce::File())
        return;

    auto order = readLibraryOrder (source, *libraries);
    if (order.isEmpty())
        return;

    // The same list object: the caller and the model keep seeing it.
    *libraries = order;
    // The row count is refreshed too, as it can shrink: a name that stood twice in the old list is
    // placed once.
    listBox->updateContent();
    listBox->repaint();
}

juce::StringArray QLLibraryContent::readLibraryOrder (const juce::File& source, const juce::StringArray& current)
{
    juce::String text;
    const auto outcome = qlfiles::readRegularText (source, maxOrderFileBytes, text);
    // A missing file is passed over without a log line; it still ends in the empty result below.
    if (outcome != qlfiles::ReadOutcome::read && outcome != qlfiles::ReadOutcome::missing)
        juce::Logger::writeToLog ("Library order not read: " + source.getFullPathName() + " " + qlfiles::describe (outcome, maxOrderFileBytes));
    if (text.isEmpty())
        return {};

    // Any line ends become single carriage returns: each line feed a carriage return, then each
    // pair of them one, taken from the left (a blank line still leaves one empty name). In one
    // pass: the framework's replace builds the whole text again at every line end.
    std::string lines;
    const auto* utf8 = text.toRawUTF8();
    const auto length = text.getNumBytesAsUTF8();
    lines.reserve (length);
    // Bytes can be compared singly because neither line-end value occurs inside a multi-byte UTF-8
    // character. "A\r\n\r\nB" becomes "A\r\rB", with an empty name between, while "A\n\nB" becomes
    // "A\rB".
    for (size_t i = 0; i < length; ++i)
    {
        const bool lineEnd = utf8[i] == '\n' || utf8[i] == '\r';
        lines.push_back (lineEnd ? '\r' : utf8[i]);
        if (lineEnd && i + 1 < length && (utf8[i + 1] == '\n' || utf8[i + 1] == '\r'))
            ++i;
    }
    juce::StringArray tokens;
    // A carriage return between double quotes does not split a name. A final line end leaves an
    // empty last token, which goes through the lookup like the others.
    tokens.addTokens (juce::String::fromUTF8 (lines.data(), (int) lines.size()), "\r", "\"");

    // Looked up in tables made once, so that the work grows with the file and the list, not with
    // their product: the first library of each name ignoring case (as the framework compares
    // without case), and the names already placed.
    std::unordered_map<juce::String, int> byName;
    // Counts down so that the lowest index is written last and stays: with "Piano" at 0 and
    // "PIANO" at 1, the key gives 0.
    for (int i = current.size(); --i >= 0;)
        byName[current[i].toUpperCase()] = i;

    juce::StringArray order;
    std::unordered_set<juce::String> placed;
    // With Strings, Piano, Drums as the current names and piano, Brass, PIANO in the file, Piano
    // is placed, Brass is logged and PIANO is dropped as already placed; the loop after this one
    // adds Strings and Drums.
    for (const auto& token : tokens)
    {
        const auto found = byName.find (token.toUpperCase());
        if (found == byName.end())
            juce::Logger::writeToLog ("Library Not Found:" + token);
        else if (placed.insert (current[found->second]).second)
            order.add (current[found->second]);
    }
    for (const auto& name : current)
        if (placed.insert (name).second)
            order.add (name);
    return order;
}

bool QLLibraryContent::isInterestedInDragSource (const SourceDetails& details)
{
    return details.sourceComponent.get() == listBox.get();
}

void QLLibraryContent::itemDragEnter (const SourceDetails& details)
{
    // Cleared first, so that a drag from elsewhere, or one with no row selected, moves nothing.
    dragRow = -1;
    if (details.sourceComponent.get() == listBox.get())
        dragRow = listBox->getSelectedRow (0);
}

void QLLibraryContent::itemDragMove (const SourceDetails& details)
{
    if (libraries == nullptr)
        return;

    const auto count = libraries->size();
    const auto position = listBox->getLocalPoint (this, details.localPosition);
    const auto insertion = listBox->getInsertionIndexForPosition (position.x, position.y);
    // Beside the list the insertion index is -1, and below the last row it equals the count; both
    // mean the last row, 4 in a list of 5.
    const auto target = (insertion < 0 || insertion >= count) ? count - 1 : insertion;

    if (dragRow >= 0 && dragRow < count && dragRow != insertion)
    {
        // The name ends up at target itself: moving row 0 of A, B, C, D to 2 gives B, C, A, D. The
        // noted row must follow, or the next move would shift another name.
        libraries->move (dragRow, target);
        dragRow = target;
    }

    if (auto* viewport = listBox->getViewport())
    {
        // The viewport wants the position in its own coordinates; it scrolls within 20 pixels of
        // an edge, by at most 10 pixels a call.
        const auto inViewport = viewport->getLocalPoint (this, details.localPosition);
        viewport->autoScroll (inViewport.x, inViewport.y, 20, 10);
    }

    // Keeps the highlight on the dragged name instead of on the row it has left.
    if (dragRow >= 0 && dragRow < count)
        listBox->selectRow (dragRow);
    listBox->repaint();
}
