#include "widgets/pickers/QLLibraryContent.h"
#include "platform/files/FileReplacement.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "widgets/pickers/QLLibraryModel.h"
#include "platform/text/QLUTF8Text.h"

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
    listBox.reset();
    model.reset();
}

juce::TextButton& QLLibraryContent::getButton (const juce::String& name)
{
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

    juce::MemoryBlock bytes;
    source.loadFileAsData (bytes);
    auto text = QLUTF8Text::toString ((const char*) bytes.getData(), (int) bytes.getSize());
    if (text.isEmpty())
        return;

    // Any line ends become single carriage returns; a blank line still leaves one empty name.
    text = text.replace ("\n", "\r").replace ("\r\r", "\r");
    juce::StringArray tokens;
    tokens.addTokens (text, "\r", "\"");

    juce::StringArray order;
    for (const auto& token : tokens)
    {
        const auto index = libraries->indexOf (token, true);
        if (index >= 0)
            order.addIfNotAlreadyThere ((*libraries)[index]);
        else
            juce::Logger::writeToLog ("Library Not Found:" + token);
    }
    for (const auto& name : *libraries)
        order.addIfNotAlreadyThere (name);

    // The same list object: the caller and the model keep seeing it.
    *libraries = order;
    listBox->updateContent();
    listBox->repaint();
}

bool QLLibraryContent::isInterestedInDragSource (const SourceDetails& details)
{
    return details.sourceComponent.get() == listBox.get();
}

void QLLibraryContent::itemDragEnter (const SourceDetails& details)
{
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
    const auto target = (insertion < 0 || insertion >= count) ? count - 1 : insertion;

    if (dragRow >= 0 && dragRow < count && dragRow != insertion)
    {
        libraries->move (dragRow, target);
        dragRow = target;
    }

    if (auto* viewport = listBox->getViewport())
    {
        const auto inViewport = viewport->getLocalPoint (this, details.localPosition);
        viewport->autoScroll (inViewport.x, inViewport.y, 20, 10);
    }

    if (dragRow >= 0 && dragRow < count)
        listBox->selectRow (dragRow);
    listBox->repaint();
}
