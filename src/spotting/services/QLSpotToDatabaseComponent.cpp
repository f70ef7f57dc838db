#include "spotting/services/QLSpotToDatabaseComponent.h"

#include "app/services/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "widgets/components/QLHQDatabaseSelector.h"

#include <boost/make_shared.hpp>

#include <algorithm>

namespace
{
    const juce::Identifier nameId ("name"), checkedId ("checked"), renameId ("rename");
    constexpr int maxRecentFiles = 5;

    juce::ValueTree newChoice (const juce::String& name, juce::UndoManager* undo)
    {
        juce::ValueTree choice ("item");
        choice.setProperty (nameId, name, undo);
        return choice;
    }

    juce::var nodeToJson (const juce::ValueTree& node)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty (nameId, node[nameId]);
        object->setProperty (checkedId, (bool) node.getProperty (checkedId, false));

        juce::Array<juce::var> children;
        for (const auto& child : node)
            children.add (nodeToJson (child));
        object->setProperty ("children", children);
        return juce::var (object);
    }

    juce::ValueTree nodeFromJson (const juce::var& value)
    {
        juce::ValueTree node ("item");
        node.setProperty (nameId, value[nameId].toString(), nullptr);
        if (value.hasProperty (checkedId))
            node.setProperty (checkedId, (bool) value[checkedId], nullptr);

        if (const auto* children = value["children"].getArray())
            for (const auto& child : *children)
                node.appendChild (nodeFromJson (child), nullptr);
        return node;
    }

    void sortLevel (juce::ValueTree node, juce::UndoManager* undo)
    {
        struct ByName
        {
            int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
            {
                return compareSpotChoiceNames (a[nameId].toString(), b[nameId].toString());
            }
        } byName;

        node.sort (byName, undo, true);
        for (auto child : node)
            sortLevel (child, undo);
    }

    void untick (juce::ValueTree node)
    {
        for (auto child : node)
        {
            child.setProperty (checkedId, false, nullptr);
            untick (child);
        }
    }
}

int compareSpotChoiceNames (const juce::String& a, const juce::String& b)
{
    // Runs of digits compare as numbers, everything else character by character.
    auto p = a.getCharPointer(), q = b.getCharPointer();

    while (! p.isEmpty() && ! q.isEmpty())
    {
        if (juce::CharacterFunctions::isDigit (*p) && juce::CharacterFunctions::isDigit (*q))
        {
            juce::String da, db;
            while (juce::CharacterFunctions::isDigit (*p)) da += *p++;
            while (juce::CharacterFunctions::isDigit (*q)) db += *q++;
            da = da.trimCharactersAtStart ("0");
            db = db.trimCharactersAtStart ("0");
            if (da.length() != db.length())
                return da.length() < db.length() ? -1 : 1;
            if (const int c = da.compare (db); c != 0)
                return c < 0 ? -1 : 1;
            continue;
        }

        const auto ca = *p++, cb = *q++;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }

    return p.isEmpty() ? (q.isEmpty() ? 0 : -1) : 1;
}

QLSpotToDatabaseComponent::QLSpotToDatabaseComponent (juce::UndoManager* undo)
    : databaseSelector (std::make_unique<QLHQDatabaseSelector>()),
      optionsButton (std::make_unique<juce::TextButton> ("spotoptions")),
      undoManager (undo)
{
    addAndMakeVisible (*databaseSelector);
    databaseSelector->onDatabaseChosen = [this] (const juce::PopupMenu::Item& item) { chooseTargetDatabase (item.text, true); };

    optionsButton->setButtonText (TRANS ("Options"));
    optionsButton->onClick = [this] { showOptionsMenu(); };
    addAndMakeVisible (*optionsButton);
}

void QLSpotToDatabaseComponent::resized()
{
    auto top = getLocalBounds().removeFromTop (30).reduced (4);
    optionsButton->setBounds (top.removeFromRight (80));
    databaseSelector->setBounds (top.removeFromRight (juce::jmin (240, top.getWidth())));
}

//==============================================================================
void QLSpotToDatabaseComponent::clearSelections()
{
    untick (entriesTree);
}

juce::var QLSpotToDatabaseComponent::entriesToJson() const
{
    juce::Array<juce::var> fields;
    for (const auto& field : entriesTree)
        fields.add (nodeToJson (field));
    return fields;
}

bool QLSpotToDatabaseComponent::importList (const juce::File& file)
{
    juce::var parsed;
    const auto result = juce::JSON::parse (file.loadFileAsString(), parsed);

    if (result.failed() || parsed.getArray() == nullptr)
    {
        QLAlertPresenter::showMessage (TRANS ("Load Error"), TRANS ("The text is not in the proper format"));
        return false;
    }

    entriesTree.removeAllChildren (undoManager);
    for (const auto& field : *parsed.getArray())
        entriesTree.appendChild (nodeFromJson (field), undoManager);
    return true;
}

bool QLSpotToDatabaseComponent::exportList (const juce::File& file)
{
    const auto text = juce::JSON::toString (entriesToJson(), false, 15)
                          .replace ("\r\n", "\n").replace ("\n", "\r\n");
    file.deleteFile();
    if (! file.replaceWithText (text, false, false, nullptr))
        return false;

    addRecentFile (file);
    return true;
}

juce::ValueTree QLSpotToDatabaseComponent::recentFilesTree() const
{
    return QLApplication::getInstance()->extraPrefs.getOrCreateChildWithName ("spotdbrecents", nullptr);
}

void QLSpotToDatabaseComponent::addRecentFile (const juce::File& file)
{
    auto recents = recentFilesTree();
    const auto path = file.getFullPathName();

    for (int i = recents.getNumChildren(); --i >= 0;)
        if (recents.getChild (i)["path"].toString() == path)
            recents.removeChild (i, nullptr);

    juce::ValueTree entry ("file");
    entry.setProperty ("path", path, nullptr);
    recents.addChild (entry, 0, nullptr);

    while (recents.getNumChildren() > maxRecentFiles)
        recents.removeChild (recents.getNumChildren() - 1, nullptr);
}

std::shared_ptr<juce::StringArray> QLSpotToDatabaseComponent::getRecentFiles() const
{
    const auto recents = recentFilesTree();
    if (recents.getNumChildren() == 0)
        return {};

    auto paths = std::make_shared<juce::StringArray>();
    for (const auto& entry : recents)
        paths->add (entry["path"].toString());
    return paths;
}

juce::StringArray QLSpotToDatabaseComponent::getEntryNames() const
{
    juce::StringArray names;
    for (const auto& field : entriesTree)
        names.add (field[nameId].toString());
    return names;
}

void QLSpotToDatabaseComponent::sortEntries()
{
    sortLevel (entriesTree, undoManager);
}

//==============================================================================
juce::PopupMenu QLSpotToDatabaseComponent::buildOptionsMenu() const
{
    juce::PopupMenu menu;

    if (assignableFields != nullptr)
    {
        const auto listed = getEntryNames();
        juce::PopupMenu fields;
        for (int i = 0; i < assignableFields->size(); ++i)
            if (! listed.contains ((*assignableFields)[i]))
                fields.addItem (100 + i, (*assignableFields)[i]);
        menu.addSubMenu (TRANS ("New Field to Assign"), fields);
    }

    menu.addItem (1, TRANS ("Clear Selections"));
    menu.addItem (2, TRANS ("Export to Text"));
    menu.addItem (3, TRANS ("Import List"));

    if (const auto recents = getRecentFiles())
    {
        menu.addSeparator();
        juce::PopupMenu recent;
        for (int i = 0; i < recents->size(); ++i)
            if (juce::File ((*recents)[i]).existsAsFile())
                recent.addItem (10 + i, (*recents)[i]);
        menu.addSubMenu (TRANS ("Open Recent"), recent);
    }

    return menu;
}

void QLSpotToDatabaseComponent::showOptionsMenu()
{
    juce::Component::SafePointer<QLSpotToDatabaseComponent> safe (this);
    buildOptionsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (optionsButton.get()), [safe] (int result)
    {
        if (safe != nullptr)
            safe->handleOptionsResult (result);
    });
}

void QLSpotToDatabaseComponent::handleOptionsResult (int result)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    if (result == 1)
    {
        clearSelections();
    }
    else if (result == 2)
    {
        QLChooserRequest request;
        request.title = TRANS ("Choose save location");
        request.initialLocation = documents;
        request.patterns = "*.txt";
        request.mode = QLChooserRequest::Mode::save;
        request.warnAboutOverwriting = true;
        if (const auto chosen = QLChooserPresenter::chooseOne (request); chosen != juce::File())
            exportList (chosen);
    }
    else if (result == 3)
    {
        QLChooserRequest request;
        request.title = TRANS ("Choose exported list");
        request.initialLocation = documents;
        request.patterns = "*.txt";
        if (const auto chosen = QLChooserPresenter::chooseOne (request); chosen != juce::File())
            importList (chosen);
    }
    else if (result >= 10 && result < 100)
    {
        if (const auto recents = getRecentFiles(); recents != nullptr && juce::isPositiveAndBelow (result - 10, recents->size()))
            importList (juce::File ((*recents)[result - 10]));
    }
    else if (result >= 100 && assignableFields != nullptr && juce::isPositiveAndBelow (result - 100, assignableFields->size()))
    {
        entriesTree.addChild (newChoice ((*assignableFields)[result - 100], undoManager), 0, undoManager);
        sortEntries();
    }
}

void QLSpotToDatabaseComponent::chooseTargetDatabase (const juce::String& name, bool remember)
{
    databaseSelector->setText (name);
    databaseSelector->repaint();
    selectedTarget = name;

    if (remember)
        QLApplication::getInstance()->extraPrefs.setProperty ("spotToDBdb", name, nullptr);

    if (databaseChosen != nullptr)
        databaseChosen (name);
}

//==============================================================================
juce::PopupMenu QLSpotToDatabaseComponent::buildRowMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, TRANS ("New Item"));
    menu.addItem (2, TRANS ("Rename"));
    menu.addItem (3, TRANS ("Delete Item"));
    return menu;
}

void QLSpotToDatabaseComponent::handleRowMenuResult (juce::ValueTree row, int result)
{
    auto parent = row.getParent();

    if (result == 1 && parent.isValid())
    {
        auto choice = newChoice (TRANS ("Untitled"), undoManager);
        parent.addChild (choice, 0, undoManager);
        choice.setProperty (renameId, 1, nullptr);
    }
    else if (result == 2)
    {
        row.setProperty (renameId, 1, nullptr);
    }
    else if (result == 3 && parent.isValid())
    {
        parent.removeChild (row, undoManager);
    }
}

void QLSpotToDatabaseComponent::addItemToField (juce::ValueTree field)
{
    auto choice = newChoice (TRANS ("Untitled Item"), undoManager);
    field.addChild (choice, 0, undoManager);
    choice.setProperty (renameId, 1, nullptr);
}

void QLSpotToDatabaseComponent::trashField (juce::ValueTree field)
{
    if (QLAlertPresenter::askOkCancel (TRANS ("Delete this Field"),
                                       TRANS ("This will remove this field and its contents from being a choice in this list.  "
                                              "Are you sure you want to continue?")))
        entriesTree.removeChild (field, undoManager);
}

juce::PopupMenu QLSpotToDatabaseComponent::buildHeaderMenu()
{
    juce::PopupMenu menu;
    menu.addItem (3, TRANS ("Add Item to this Field"));
    menu.addItem (4, TRANS ("Delete this Field"));
    menu.addItem (6, TRANS ("Paste from Clipboard"));
    return menu;
}

void QLSpotToDatabaseComponent::handleHeaderMenuResult (juce::ValueTree field, int result)
{
    if (result == 3)
    {
        if (undoManager != nullptr)
            undoManager->beginNewTransaction();
        auto choice = newChoice (TRANS ("Untitled Item"), undoManager);
        field.addChild (choice, 0, undoManager);
        choice.setProperty (renameId, 1, undoManager);
    }
    else if (result == 4)
    {
        entriesTree.removeChild (field, undoManager);
    }
    else if (result == 6)
    {
        pasteFromClipboard (field);
    }
}

juce::StringArray QLSpotToDatabaseComponent::splitPastedText (const juce::String& text)
{
    juce::StringArray pieces;
    if (text.isEmpty())
        return pieces;

    // Each line end of either kind splits (so CR LF leaves an empty piece between two lines);
    // a quoted part stays whole, its own line ends kept as they were.
    juce::String current;
    bool quoted = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '"')
            quoted = ! quoted;

        if ((c == '\r' || c == '\n') && ! quoted)
        {
            pieces.add (current);
            current.clear();
        }
        else
        {
            current += c;
        }
    }

    pieces.add (current);
    return pieces;
}

void QLSpotToDatabaseComponent::pasteFromClipboard (juce::ValueTree field)
{
    const auto pieces = splitPastedText (juce::SystemClipboard::getTextFromClipboard());

    if (undoManager != nullptr)
        undoManager->beginNewTransaction (TRANS ("Paste Entries from Clipboard"));

    for (const auto& piece : pieces)
    {
        auto choice = newChoice (piece, undoManager);
        field.addChild (choice, field.getNumChildren() - 1, undoManager);
    }
}

void QLSpotToDatabaseComponent::finishNameEdit (juce::ValueTree row, const juce::String& text)
{
    row.setProperty (nameId, text, undoManager);
    row.removeProperty (renameId, nullptr);
}

//==============================================================================
void QLSpotToDatabaseToggleLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isMouseOver,
                                                          bool isButtonDown)
{
    if (button.getHeight() < 9)
        return;

    const auto box = button.getLocalBounds().reduced (4).toFloat();
    g.setColour (juce::Colour (button.getToggleState() ? 0xffd99634 : 0xff313131));
    g.fillRect (box);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font ((float) juce::jmin (15, button.getHeight() - 2)));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);

    g.setColour (juce::Colour (0xff565656));
    g.drawRect (box, 1.0f);

    if (isButtonDown)
    {
        g.setColour (juce::Colour (0x11000000));
        g.fillRect (box);
    }
    else if (isMouseOver)
    {
        g.setColour (juce::Colour (0x11ffffff));
        g.fillRect (box);
    }
}

QLSpotToDatabaseComponent::~QLSpotToDatabaseComponent() = default;

void QLSpotToDatabaseComponent::setTargetDatabases (const juce::StringArray& names)
{
    targets = names;
    const auto stored = QLApplication::getInstance()->extraPrefs.getProperty ("spotToDBdb", {}).toString();

    if (stored.isNotEmpty() && targets.contains (stored))
        selectedTarget = stored;
    else if (! targets.isEmpty())
        chooseTarget (targets[0]);
    else
        selectedTarget = {};
}

void QLSpotToDatabaseComponent::chooseTarget (const juce::String& name)
{
    selectedTarget = name;
    QLApplication::getInstance()->extraPrefs.setProperty ("spotToDBdb", name, nullptr);
    targetChosen (name);
}

void QLSpotToDatabaseComponent::setFacetFields (const juce::StringArray& names)
{
    facetFields = names;
    facetFields.sort (true);
}

void QLSpotToDatabaseComponent::setTextColumns (const juce::StringArray& names)
{
    textColumns = names;

    juce::NamedValueSet kept;
    for (auto& entry : entries)
        if (textColumns.contains (entry.name.toString()))
            kept.set (entry.name, entry.value);
    entries = kept;
}

void QLSpotToDatabaseComponent::setEntry (const juce::String& field, const juce::String& value)
{
    if (value.isEmpty())
        entries.remove (field);
    else
        entries.set (field, value);
}

boost::shared_ptr<QLCFDictionary> QLSpotToDatabaseComponent::collectEntries() const
{
    if (entries.isEmpty())
        return {};

    auto values = boost::make_shared<QLCFDictionary>();
    for (auto& entry : entries)
        values->setString (entry.value.toString(), entry.name.toString());
    return values;
}

void QLSpotToDatabaseComponent::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::Label::textColourId));
    g.drawText (TRANS ("TARGET DATABASE") + ": " + selectedTarget, getLocalBounds().removeFromTop (30).reduced (8, 0),
                juce::Justification::centredLeft);
}
