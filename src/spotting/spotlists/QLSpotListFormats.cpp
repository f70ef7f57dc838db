/*
 * Writes a spot list as an HTML page, as tab-separated lines and as two kinds of XML, and reads
 * the legacy XML back. For HTML and XML a folder calls the same writer on its children and an item
 * adds its own entry; the text lines are made from the ValueTrees directly, since their header
 * depends on all the records. On the way in, the text is checked and parsed first, then folders
 * and items are built under a given parent, and items go through the spot manager when there is
 * one. Two further helpers wrap text in encrypted base64 and unwrap it.
 */
#include "spotting/spotlists/QLSpotListFormats.h"
#include "platform/files/FileReplacement.h"

#include "app/preferences/QLApplication.h"
#include "foundation/crypto/JUCEBlowFish.h"
#include "foundation/formats/QLJuceXml.h"
#include "foundation/formats/QLXMLElement.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/xml/QLOutsideXml.h"
#include "platform/xml/QLXmlSource.h"
#include "spotting/spotlists/QLSpotItems.h"
#include "spotting/spotlists/QLSpotManager.h"
#include "spotting/spotlists/QLTreeBase.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>

namespace
{
// Only logs, in the wording of a JUCE assertion, so an import can carry on after the problem.
void logFormatAssertion (int line, const char* what)
{
    juce::Logger::writeToLog ("JUCE Assertion failure in QLSpotListFormats.cpp:" + juce::String (line) + ": " + what);
}

juce::XmlElement::TextFormat documentFormat (bool withHeader)
{
    juce::XmlElement::TextFormat format;
    // The limit of 1,048,576 characters keeps an element's attributes on one line unless they are
    // extremely long.
    format.lineWrapLength = 1 << 20;
    if (! withHeader)
        format = format.withoutHeader();
    return format;
}

juce::XmlElement* addTextChild (juce::XmlElement& parent, const juce::String& name, const juce::String& text,
                                const char* type = nullptr)
{
    auto* child = parent.createNewChildElement (name);
    if (type != nullptr)
        child->setAttribute ("type", type);
    child->addTextElement (text);
    return child;
}

/** Collects a long export text. Appending to a juce::String reallocates it at every step, which
    made exporting a list of thousands of items take quadratic time; the stream grows
    geometrically, and the text is made once at the end. */
class ExportText
{
public:
    explicit ExportText (const juce::String& start = {})  { out << start; }

    bool isEmpty() const noexcept  { return out.getDataSize() == 0; }

    template <typename Value>
    ExportText& operator<< (const Value& value)
    {
        out << value;
        return *this;
    }

    /** Appends the collected text to `text`. */
    void appendTo (juce::String& text) const
    {
        if (text.isEmpty())
            text = out.toUTF8();
        else
            text += out.toUTF8();
    }

private:
    juce::MemoryOutputStream out;
};

/** The fields of the text export that a record's key may fill. */
bool isTextExportKey (const juce::String& key, const std::set<juce::String>& fields)
{
    // An empty set of fields means no restriction. The exclusions come first, so naming an
    // excluded field in the set does not bring it back.
    return ! QLSpotListFormats::isExcludedTextField (key) && (fields.empty() || fields.count (key) > 0);
}

/** Lines of the text export for the records, in order. Text that is still empty gets the header
    first: every field any of the records holds, the first record's in its own order, then each
    further field where it first appears. Text that already has a header keeps it. Each line then
    holds one value per header field, an empty one where its record has none, so that every value
    stands under its own name. */
void appendRecordLines (juce::String& text, const std::vector<boost::shared_ptr<QLCFDictionary>>& records,
                        const std::set<juce::String>& fields)
{
    // The collector starts with a copy of the text so far, so from here on it holds the old lines
    // as well as the new ones.
    ExportText lines (text);
    juce::StringArray header;
    if (text.isEmpty())
    {
        // The set only detects repeats, while the array keeps the order. Keys Title, Pitch in the
        // first record and Title, Note in the second give the header Title, Pitch, Note.
        std::set<juce::String> named;
        for (const auto& record : records)
            for (const auto& key : record->getAllKeys())
                if (isTextExportKey (key, fields) && named.insert (key).second)
                    header.add (key);
        // Without records the text stays empty, with no header line, so a later call can still
        // choose the header.
        if (records.empty())
            return;
        lines << header.joinIntoString ("\t");
    }
    else
    {
        // Lines are separated by "\r", so the first one is the header. In this case the set of
        // fields is not consulted, and a key the header does not name is left out of the new
        // lines.
        header.addTokens (text.upToFirstOccurrenceOf ("\r", false, false), "\t", {});
    }

    for (const auto& record : records)
    {
        juce::StringArray values;
        for (const auto& key : header)
            values.add (record->hasKey (key) ? record->getString (key) : juce::String());
        lines << "\r" << values.joinIntoString ("\t");
    }
    // The old text is already inside the collector; without this clearing it would appear twice.
    text.clear();
    lines.appendTo (text);
}

void collectFolderTreeRecords (std::vector<boost::shared_ptr<QLCFDictionary>>& records, const juce::ValueTree& folder)
{
    // Goes depth first in tree order, so a folder's records stand where the folder does among its
    // siblings. Children that give no record, such as an item without mduuid, are passed over.
    for (const auto& child : folder)
    {
        if (child.hasType ("f"))
            collectFolderTreeRecords (records, child);
        else if (auto record = spotItemToMetadata (child))
            records.push_back (record);
    }
}

void writeFolderTreeText (juce::String& text, const juce::ValueTree& folder, const std::set<juce::String>& fields)
{
    // All records are gathered before any line is written, because the header needs the keys of
    // every one of them.
    std::vector<boost::shared_ptr<QLCFDictionary>> records;
    collectFolderTreeRecords (records, folder);
    appendRecordLines (text, records, fields);
}

/** A libxml2 check before JUCE's reader sees the text, which comes from outside: the legacy spot
    list is taken only as well-formed XML without a document type or instructions inside. */
bool isWellFormedXml (const juce::String& text)
{
    std::string why;
    auto* document = QLOutsideXml::read (text.toRawUTF8(), (int) text.getNumBytesAsUTF8(), "UTF-8",
                                         XML_PARSE_NOERROR | XML_PARSE_NOWARNING, why);
    if (document == nullptr)
    {
        QLXmlSource::logRefusal (QLUTF8Text::toString (why.c_str()));
        return false;
    }

    // No document type is taken.
    auto* root = xmlDocGetRootElement (document);
    // libxml2 sets intSubset when the document has a DOCTYPE, so a null pointer here means there
    // was none.
    bool readable = root != nullptr && document->intSubset == nullptr;

    // Nor an instruction or entity reference inside. Walked without recursion, since the depth
    // comes from the file.
    for (auto* node = readable ? root->children : nullptr; node != nullptr && node != root;)
    {
        if (node->type == XML_PI_NODE || node->type == XML_ENTITY_REF_NODE)
        {
            readable = false;
            break;
        }
        if (node->children != nullptr && node->type == XML_ELEMENT_NODE)
        {
            node = node->children;
            continue;
        }
        // Climbs to the nearest ancestor that has a next sibling. In <a><b><c/></b><d/></a> the
        // walk goes from c up to b and on to d; from d it climbs to a, the root, which ends the
        // loop.
        while (node != root && node->next == nullptr)
            node = node->parent;
        if (node != root)
            node = node->next;
    }

    // Each way out of the walk leads here, so the document is freed once, and the node pointers
    // must not be used afterwards.
    xmlFreeDoc (document);
    return readable;
}

void showAttributesError()
{
    QLAlertPresenter::showMessage (TRANS ("Error"), TRANS ("An Error occurred while trying to set the attributes of the spot"));
}

/** False only when the spot could not be stored (the user has been told). */
bool importSpotElement (const juce::XmlElement& spot, juce::ValueTree folder)
{
    // A spot without attributes is reported and skipped, but counts as handled: returning true
    // lets the import go on with the next one.
    const auto* attributesElement = spot.getChildByName ("SpotAttributes");
    if (attributesElement == nullptr)
    {
        showAttributesError();
        return true;
    }

    const QLCFDictionary attributes (attributesElement, true);
    const auto* metadataElement = spot.getChildByName ("xmlmetadata");
    if (metadataElement == nullptr)
        logFormatAssertion (__LINE__, "a spot without xmlmetadata");
    auto metadata = boost::make_shared<QLCFDictionary> (metadataElement, true);

    juce::ValueTree item ("i");
    item.setProperty ("title", attributes.getString ("Title"), nullptr);
    item.setProperty ("inpoint", attributes.getDouble ("RegionIn", 0.0), nullptr);
    item.setProperty ("outpoint", attributes.getDouble ("RegionOut", 0.0), nullptr);
    item.setProperty ("pitch", attributes.getDouble ("Pitch", 1.0), nullptr);
    item.setProperty ("flag", attributes.getBool ("TransferredFlag", false), nullptr);
    item.setProperty ("supernote", attributes.getString ("SuperNote"), nullptr);

    // The stored record keeps the file's own values; a missing pitch is stored as 0 there.
    metadata->setDouble (attributes.getDouble ("RegionIn", 0.0), "InPoint");
    metadata->setDouble (attributes.getDouble ("RegionOut", 0.0), "OutPoint");
    metadata->setDouble (attributes.getDouble ("Pitch", 0.0), "Pitch");

    // These fields are copied onto the item itself so that spotItemToMetadata can still supply
    // FilePath, Filename and _UMID when the store has no record for the asset.
    item.setProperty ("sourcefile", metadata->getString ("FilePath"), nullptr);
    item.setProperty ("dbrecid", metadata->getInt ("RecID", 0), nullptr);
    item.setProperty ("dbuuid", metadata->getString ("_XferDBUUID"), nullptr);
    if (const auto umid = metadata->getString ("_UMID"); umid.isNotEmpty())
        item.setProperty ("umid", umid, nullptr);
    // The id is made afresh and not taken from the file, so importing the same file twice gives
    // items with ids of their own.
    item.setProperty ("mduuid", QLSpotManager::newMdUuid(), nullptr);

    if (auto* manager = QLSpotManager::getInstanceWithoutCreating())
    {
        const int asset = manager->addAssetFromDictionary (item, metadata);
        if (asset <= 0)
            logFormatAssertion (__LINE__, "an imported spot's asset was not stored");
        // Only this result can end the import; a failure to store the asset is logged above and
        // does not stop it by itself.
        return manager->addStoredItem (folder, item, -1, asset);
    }

    // Without a manager the item lives in the tree alone, and there is no storing that could fail.
    folder.appendChild (item, nullptr);
    return true;
}
}

//==============================================================================
// The node writers.
void QLSpotFolder::writeHtml (juce::String& text) const
{
    ExportText html;
    // Only a folder that has a parent writes its title as a heading; the outermost one gives just
    // its list.
    const bool nested = getParent() != nullptr;
    if (nested)
        html << "<dd><div><h3><a class=\"folder\">" << QLSpotListFormats::escapeHtml (getTitle()) << "</a></h3>\n<dl>\n";

    html << "<dl>";
    for (int i = 0; i < getNumChildren(); ++i)
    {
        if (auto child = getChild (i))
        {
            // Each child writes into a short string of its own, which is then streamed, so the
            // long text is not regrown for every item.
            juce::String part;
            child->writeHtml (part);
            html << part;
        }
    }
    html << "</dl></dl>\n";

    if (nested)
        html << "</div></dd>";
    html.appendTo (text);
}

void QLSpotItem::writeHtml (juce::String& text) const
{
    // The path held in copies wins when it is set; otherwise the item's own source file is shown.
    text << "<dt><a class=\"asset\">" << QLSpotListFormats::escapeHtml (getTitle()) << "</a> <a class=\"sourcefile\">"
         << QLSpotListFormats::escapeHtml (copies.sourceFile.isNotEmpty() ? copies.sourceFile : getSourceFile())
         << "</a></dt>\n";
}

void QLSpotFolder::writeText (juce::String& text, const std::set<juce::String>& fields) const
{
    writeFolderTreeText (text, node, fields);
}

void QLSpotItem::writeText (juce::String& text, const std::set<juce::String>& fields) const
{
    // The single record goes through the same code as a folder's. Calling this for several items
    // on one text makes the first write the header and the others follow it; an item that gives no
    // record adds nothing.
    if (auto dictionary = const_cast<QLSpotItem*> (this)->toSpotDictionary())
        appendRecordLines (text, { dictionary }, fields);
}

std::unique_ptr<juce::XmlElement> QLSpotFolder::toSpottingListXml() const
{
    auto element = std::make_unique<juce::XmlElement> ("SpotFolder");
    element->setAttribute ("Title", getTitle());
    if (const auto path = node["xferpath"].toString(); path.isNotEmpty())
        element->setAttribute ("XFERPath", path);

    // The parent XmlElement owns its children once they are added, hence the release of each
    // unique_ptr.
    for (int i = 0; i < getNumChildren(); ++i)
        if (auto child = getChild (i))
            if (auto childElement = child->toSpottingListXml())
                element->addChildElement (childElement.release());
    return element;
}

std::unique_ptr<juce::XmlElement> QLSpotItem::toSpottingListXml() const
{
    auto element = std::make_unique<juce::XmlElement> ("SpotItem");
    element->setAttribute ("Title", getTitle());
    element->setAttribute ("SourceFile", getSourceFile());

    const auto mduuid = node["mduuid"].toString();
    auto* manager = QLSpotManager::getInstanceWithoutCreating();
    // No manager, no mduuid or no stored record all end in null, and the element is then written
    // without a Metadata child.
    if (auto stored = manager != nullptr && mduuid.isNotEmpty() ? manager->getAssetMetadataXml (mduuid) : nullptr)
    {
        auto* metadata = element->createNewChildElement ("Metadata");
        for (auto* field : stored->getChildIterator())
        {
            const auto name = field->getStringAttribute ("name");
            // Fields are copied because the stored element keeps ownership of its own children.
            if (! QLSpotListFormats::isExcludedField (name))
                metadata->addChildElement (new juce::XmlElement (*field));
        }
    }
    return element;
}

namespace
{
/** Fills a spot element from its node: a folder's attributes and, appended to it, the elements
    of its children; an item's attributes. */
void fillSpotElement (QLXMLElement& element, const QLTreeBase& node)
{
    const auto tree = node.getNode();
    element.setAttribute ("Title", tree["title"].toString());

    // An item has no child elements, so it is finished here; what follows applies to folders.
    if (dynamic_cast<const QLSpotItem*> (&node) != nullptr)
    {
        element.setAttribute ("SourceFile", tree["sourcefile"].toString());
        element.setAttribute ("MDUUID", tree["mduuid"].toString());
        return;
    }

    if (const auto path = tree["xferpath"].toString(); path.isNotEmpty())
        element.setAttribute ("XFERPath", path);

    for (int i = 0; i < node.getNumChildren(); ++i)
        if (auto child = node.getChild (i))
        {
            const bool item = dynamic_cast<const QLSpotItem*> (child.get()) != nullptr;
            // A child that is neither an item nor a folder is left out, together with all that
            // lies below it.
            if (! item && dynamic_cast<const QLSpotFolder*> (child.get()) == nullptr)
                continue;
            // The child element is created under its parent first and filled afterwards, so the
            // recursion always writes into the tree already being built.
            if (auto childElement = element.addChildElement (item ? "SpotItem" : "SpotFolder"))
                fillSpotElement (*childElement, *child);
        }
}

/** A new element outside any document, whose node (with everything below it) goes with it. */
std::shared_ptr<QLXMLElement> detachedElement (const juce::String& name)
{
    return std::shared_ptr<QLXMLElement> (new QLXMLElement (name), [] (QLXMLElement* element)
    {
        // The node is removed through the wrapper, so this has to happen before the wrapper is
        // deleted.
        element->removeNode();
        delete element;
    });
}
}

std::shared_ptr<QLXMLElement> QLSpotFolder::toXmlNode() const
{
    auto element = detachedElement ("SpotFolder");
    fillSpotElement (*element, *this);
    return element;
}

std::shared_ptr<QLXMLElement> QLSpotItem::toXmlNode() const
{
    auto element = detachedElement ("SpotItem");
    fillSpotElement (*element, *this);
    return element;
}

std::unique_ptr<juce::XmlElement> QLSpotFolder::toXml() const
{
    auto element = std::make_unique<juce::XmlElement> ("Folder");
    element->setAttribute ("title", getTitle());

    auto* attributes = element->createNewChildElement ("SpotAttributes");
    // The title is written twice, as an attribute and as this text child; importFolderElement
    // reads only the child, so that one must stay.
    addTextChild (*attributes, "Title", getTitle());
    if (const auto path = node["xferpath"].toString(); path.isNotEmpty())
        addTextChild (*attributes, "XFERPath", path);

    // This element is written even for an empty folder; the import accepts a folder with or
    // without it.
    auto* spots = element->createNewChildElement ("Spots");
    for (int i = 0; i < getNumChildren(); ++i)
        if (auto child = getChild (i))
            if (auto childElement = child->toXml())
                spots->addChildElement (childElement.release());
    return element;
}

std::unique_ptr<juce::XmlElement> QLSpotItem::toXml() const
{
    auto element = std::make_unique<juce::XmlElement> ("spot");
    element->setAttribute ("title", getTitle());

    auto* attributes = element->createNewChildElement ("SpotAttributes");
    // The names of these children are what importSpotElement looks up: Title, RegionIn, RegionOut,
    // Pitch, TransferredFlag and SuperNote. Renaming one here makes the import fall back to its
    // default for that value.
    addTextChild (*attributes, "Title", getTitle());
    addTextChild (*attributes, "URL", getSourceFile());
    addTextChild (*attributes, "RegionIn", QLSpotListFormats::formatNumber (getInPoint()), "NSNumber");
    addTextChild (*attributes, "RegionOut", QLSpotListFormats::formatNumber (getOutPoint()), "NSNumber");
    addTextChild (*attributes, "Pitch", QLSpotListFormats::formatNumber (getPitch()), "NSNumber");
    addTextChild (*attributes, "TransferredFlag", getTransferredFlag() ? "1" : "0", "NSNumber");
    addTextChild (*attributes, "SuperNote", getSuperNote());

    // When there is no record, the spot is written without xmlmetadata, which the import logs but
    // still takes.
    if (auto dictionary = const_cast<QLSpotItem*> (this)->toSpotDictionary())
        element->addChildElement (dictionary->toXmlElement ("xmlmetadata", false).release());
    return element;
}

//==============================================================================
namespace QLSpotListFormats
{
bool isExcludedField (const juce::String& name)
{
    // Names are compared without regard to case, and a leading underscore excludes a field by
    // itself, so "_UMID" and "_spotmanger_id" need no entry here.
    static const juce::StringArray excluded { "FilePath", "BWOriginatorRef", "CreationDate", "BitDepth", "_Dirty",
                                              "Picture", "BWDate", "BWOriginator", "RecID", "Popularity",
                                              "ModificationDate", "SampleRate", "AudioFileType", "EntryDate",
                                              "ScannedDate", "BWDescription", "Pathname", "TotalFrames", "hash",
                                              "BWTime", "Channels", "TouchedDate", "BWTimeStamp" };
    // Records name some fields in another case ("recid" of the spot store's rows).
    return name.startsWithChar ('_') || excluded.contains (name, true);
}

bool isExcludedTextField (const juce::String& name)
{
    return isExcludedField (name) || name.equalsIgnoreCase ("comp") || name.equalsIgnoreCase ("Lyrics");
}

juce::String escapeHtml (const juce::String& text)
{
    // The ampersand has to be replaced first. Done last, it would turn the "&lt;" made from "<"
    // into "&amp;lt;".
    return text.replace ("&", "&amp;").replace ("\"", "&quot;").replace ("<", "&lt;").replace (">", "&gt;").replace ("'", "&#39;");
}

juce::String htmlPage (const QLSpotFolder& folder)
{
    juce::String page;
    page << "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
         << "\n<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">"
         << "\n<html><head><title>Quillon Spotting List</title>"
         << "<style TYPE=\"text/css\">\n\n"
         << ".folder { color: #fdec9e; }\n"
         << ".sourcefile { visibility: hidden }\n"
         << "a.asset { color: #e7fccb; }\n"
         << "h1 { color: #e7f962; text-align: center; }\n"
         << "hr { margin:30px auto; display: block; height:1px; width:90%; border:0; background-color: rgba(128, 128, 128, 0.75); }\n"
         << "body { background-color: #000000; color: #aaaaaa; }\n"
         << "\n</style>"
         << "</head><body><h1>Spotting List</h1><hr>\n<dl>";
    // The writer appends to the page, so the head above and the closing tags below enclose the
    // list.
    folder.writeHtml (page);
    page << "</body></html>";
    return page;
}

juce::String textExport (const juce::ValueTree& folder, const std::set<juce::String>& fields)
{
    juce::String text;
    writeFolderTreeText (text, folder, fields);
    return text;
}

std::unique_ptr<juce::XmlElement> spottingListDocument (const QLSpotFolder& folder, juce::Time now)
{
    auto root = std::make_unique<juce::XmlElement> ("SpottingList");
    root->setAttribute ("VersionNumber", "01.00");
    // The time is passed in, so the date and the time of day come from the same moment; 14:05:09
    // is written as 140509.
    root->setAttribute ("CreationDate", now.formatted ("%Y%m%d"));
    root->setAttribute ("CreationTime", now.formatted ("%H%M%S"));
    if (auto element = folder.toSpottingListXml())
        root->addChildElement (element.release());
    return root;
}

juce::String legacyXmlText (const QLSpotFolder& folder)
{
    auto element = folder.toXml();
    return element != nullptr ? element->toString (documentFormat (false)) : juce::String();
}

juce::String formatNumber (double value)
{
    char buffer[64];
    // "%g" keeps six significant digits and drops trailing zeros: 1.5 stays "1.5", 123.456789
    // becomes "123.457" and 1234567 becomes "1.23457e+06".
    std::snprintf (buffer, sizeof (buffer), "%g", value);
    return buffer;
}

juce::String sxmlKeySetting()
{
    auto app = QLApplication::getInstance();
    const auto key = app != nullptr ? app->getPreference ("sxmlKey", "4m$q7z&p") : juce::String ("4m$q7z&p");
    // The fallback also covers a preference that is stored but empty, so the result is never an
    // empty key. Text encoded under one key needs the same key for decoding.
    return key.isNotEmpty() ? key : juce::String ("4m$q7z&p");
}

juce::String encodeSxml (const juce::String& plainText, const juce::String& key)
{
    if (plainText.isEmpty())
        return {};

    // The byte count is that of the UTF-8 form, which exceeds the number of characters as soon as
    // the text has non-ASCII ones.
    const auto block = JUCEBlowFish::encryptBytes (plainText.toRawUTF8(), plainText.getNumBytesAsUTF8(), key);
    if (block.isEmpty())
        return {};

    // Standard base64 (A-Z a-z 0-9 + /, "=" padding, no line breaks).
    juce::MemoryOutputStream out;
    juce::Base64::convertToBase64 (out, block.getData(), block.getSize());
    return out.toString();
}

juce::String decodeSxml (const juce::String& fileText, const juce::String& key)
{
    // Blanks and line breaks are skipped; anything else outside the alphabet fails the decoding.
    juce::String cleaned;
    cleaned.preallocateBytes ((size_t) fileText.getNumBytesAsUTF8());
    for (auto chars = fileText.getCharPointer(); ! chars.isEmpty();)
    {
        const auto c = chars.getAndAdvance();
        // Padding is dropped along with the blanks and rebuilt below, so text with missing "="
        // signs can still be decoded.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '=')
            continue;
        // isLetterOrDigit also accepts letters beyond ASCII, so the limit of 128 is needed to keep
        // to the base64 alphabet.
        if (! (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128) && c != '+' && c != '/')
            return {};
        cleaned << juce::String::charToString (c);
    }
    // Base64 is read in groups of four characters: ten characters get two "=" signs and become
    // twelve.
    while (cleaned.length() % 4 != 0)
        cleaned << "=";

    juce::MemoryOutputStream decoded;
    if (cleaned.isEmpty() || ! juce::Base64::convertFromBase64 (decoded, cleaned))
        return {};

    const auto size = decoded.getDataSize();
    // The first four bytes hold the length of the text, so a block needs more than these to carry
    // anything.
    if (size <= 4)
        return {};

    const auto length = (size_t) juce::ByteOrder::bigEndianInt (decoded.getData());
    // The length comes from the file, so zero, a value not below the block's size and one above
    // maxSxmlSize are refused before any deciphering.
    if (length == 0 || length >= size || length > (size_t) maxSxmlSize)
        return {};

    // With 25 bytes, 21 follow the length; they hold two whole blocks of eight, so 4 + 16 = 20
    // bytes are kept.
    juce::MemoryBlock block (decoded.getData(), size);
    // Padding of a hand-made file may leave a partial last block: only whole blocks decipher.
    block.setSize (4 + ((size - 4) / 8) * 8);
    auto plain = JUCEBlowFish::decryptMemoryBlock (block, key);
    if (plain == nullptr)
        return {};

    return QLUTF8Text::toString (static_cast<const char*> (plain->getData()), (int) plain->getSize());
}

std::unique_ptr<juce::XmlElement> parseLegacyXml (const juce::String& text)
{
    // The order matters: the text reaches JUCE's parser only after the libxml2 check has passed.
    if (text.isEmpty() || ! isWellFormedXml (text))
        return nullptr;
    return parseJuceXml (text);
}

juce::ValueTree importFolderElement (const juce::XmlElement& folderElement, juce::ValueTree parent, bool* allStored)
{
    bool stored = true;
    // The loop below reads the flag to know when to stop, so a caller that passes none gets a
    // local one. It is not reset here, so a caller's own flag should start as true.
    if (allStored == nullptr)
        allStored = &stored;

    const auto* attributes = folderElement.getChildByName ("SpotAttributes");
    // This failure leaves the flag alone: a nested folder without attributes is reported and
    // skipped, and its siblings are still imported.
    if (attributes == nullptr || ! parent.isValid())
    {
        showAttributesError();
        return {};
    }

    juce::ValueTree folder ("f");
    const auto title = attributes->getChildElementAllSubText ("Title", {});
    folder.setProperty ("title", title.isNotEmpty() ? title : juce::String ("Untitled Folder"), nullptr);
    if (const auto path = attributes->getChildElementAllSubText ("XFERPath", {}); path.isNotEmpty())
        folder.setProperty ("xferpath", path, nullptr);
    // The folder joins its parent before its spots are read, so items are stored into a folder
    // that already has its place in the tree.
    parent.appendChild (folder, nullptr);

    if (const auto* spots = folderElement.getChildByName ("Spots"))
    {
        // The first spot the file could not take ends the import, told once.
        for (auto* child : spots->getChildIterator())
        {
            // The same flag is handed down, so a spot that fails deep inside ends the loops of all
            // the folders around it.
            if (child->hasTagName ("Folder"))
                importFolderElement (*child, folder, allStored);
            else if (child->hasTagName ("spot"))
                *allStored = importSpotElement (*child, folder);
            if (! *allStored)
                break;
        }
    }
    // The folder is returned even when the import stopped early, and what was added up to then
    // stays in it; the flag tells the two cases apart.
    return folder;
}

bool writeReplacing (const juce::File& target, const juce::String& text)
{
    // The text goes out as UTF-8 with its line endings unchanged, which keeps the "\r" separators
    // of the text export. The result of the write is passed on, so a failed one ends in the
    // message below.
    if (writeFileWhole (target, [&text] (juce::OutputStream& out) { return out.writeText (text, false, false, nullptr); }))
        return true;

    QLAlertPresenter::showMessage (TRANS ("Write Error"), TRANS ("The file could not be written:") + " " + target.getFullPathName());
    return false;
}
}
