/*
 * Screens XML text byte by byte, hands it to libxml2 only when the screening passes, and reads
 * text back out of the resulting tree. Scan is a state machine whose state survives between calls,
 * so a text may arrive in pieces cut anywhere, even inside a tag. refusal runs one Scan over a
 * whole buffer, and read calls it before creating a parser. The tree that read returns belongs to
 * the caller, who frees it with xmlFreeDoc. textOf takes a node of a tree and stops at a byte
 * bound.
 */
#include "platform/xml/QLOutsideXml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>

// Eight characters are kept because the longest token looked for, "<!ENTITY", is eight long;
// recentEndsWith could never match a longer one.
void QLOutsideXml::Scan::remember (char c)
{
    recent.push_back (c);
    if (recent.size() > 8)
        recent.erase (0, recent.size() - 8);
}

bool QLOutsideXml::Scan::recentEndsWith (const char* token) const
{
    const size_t length = std::strlen (token);
    return recent.size() >= length && recent.compare (recent.size() - length, length, token) == 0;
}

bool QLOutsideXml::Scan::step (char c)
{
    switch (state)
    {
        case State::text:
            if (c == '<')
                state = State::lessThan;
            return true;

        case State::lessThan:
            // Emptied so that the end tests of comments, instructions and CDATA see only what
            // follows the opening: in "<!-->" the '>' finds no dashes in recent, and the comment
            // stays open.
            recent.clear();
            if (c == '!')
            {
                pending.clear();
                state = State::bang;
                return true;
            }
            if (c == '?')
            {
                state = State::instruction;
                return true;
            }
            if (c == '/')
            {
                state = State::endTag;
                return true;
            }
            state = State::startTag;
            quote = 0;
            attributes = 0;
            lastWasSlash = false;
            // This character already belongs to the tag, so it also runs through the startTag
            // case, with the per-tag fields freshly reset.
            return step (c);

        case State::bang:
        {
            pending.push_back (c);
            // True while the characters read so far can still grow into the given opening: "[CD"
            // keeps the machine waiting, while the 'E' of "<!ELEMENT" fits none of the three and
            // selects declaration.
            const auto isStartOf = [this] (const char* whole) { return std::strncmp (whole, pending.c_str(), pending.size()) == 0; };
            if (pending == "--")
                state = State::comment;
            else if (pending == "[CDATA[")
                state = State::cdata;
            else if (pending == "DOCTYPE")
            {
                state = State::doctype;
                quote = 0;
                inSubset = false;
            }
            else if (! isStartOf ("--") && ! isStartOf ("[CDATA[") && ! isStartOf ("DOCTYPE"))
                state = c == '>' ? State::text : State::declaration;
            return true;
        }

        case State::comment:
            // recent is tested before c is added, so it holds what stands in front of the '>'.
            if (c == '>' && recentEndsWith ("--"))
                state = State::text;
            remember (c);
            return true;

        case State::instruction:
            if (c == '>' && recentEndsWith ("?"))
                state = State::text;
            remember (c);
            return true;

        case State::cdata:
            if (c == '>' && recentEndsWith ("]]"))
                state = State::text;
            remember (c);
            return true;

        case State::doctypeComment:
            remember (c);
            if (c == '>' && recentEndsWith ("-->"))
            {
                state = State::doctype;
                recent.clear();
            }
            return true;

        // A '>' leaves this state only outside the brackets: in "<!DOCTYPE a [<!ELEMENT a ANY>]>"
        // the first one closes the inner declaration and the last one the DOCTYPE.
        case State::doctype:
            remember (c);
            if (quote == 0 && recentEndsWith ("<!--"))
            {
                // A comment's apostrophes and brackets are no markup of the declaration.
                state = State::doctypeComment;
                recent = "--";
                return true;
            }
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '[')
                inSubset = true;
            else if (c == ']')
                inSubset = false;
            else if (inSubset && (recentEndsWith ("<!ENTITY") || recentEndsWith ("<!entity")))
            {
                refusedBecause = "the document declares entities";
                return false;
            }
            else if (c == '>' && ! inSubset)
                state = State::text;
            return true;

        case State::declaration:
            if (c == '>')
                state = State::text;
            return true;

        case State::endTag:
            if (c == '>')
            {
                // Held at zero, so that surplus end tags cannot build up a negative depth that
                // later start tags would use to nest past the limit.
                depth = depth > 0 ? depth - 1 : 0;
                state = State::text;
            }
            return true;

        case State::startTag:
            // Nothing in a quoted value counts as markup. In <a b="/"> the opening quote has
            // cleared lastWasSlash and the slash returns here, so the tag still opens a level.
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
                return true;
            }
            if (c == '"' || c == '\'')
                quote = c;
            else if (c == '=' && ++attributes > maxAttributes)
            {
                refusedBecause = "an element has more than " + std::to_string (maxAttributes) + " attributes";
                return false;
            }
            else if (c == '>' || c == '<')
            {
                // A tag closed by "/>" skips the increment, because it opens no level. The 256th
                // open level passes and the 257th is refused. A '<' before the tag's own '>' ends
                // the tag too and counts as a level.
                if (! (c == '>' && lastWasSlash) && ++depth > maxDepth)
                {
                    refusedBecause = "elements are nested deeper than " + std::to_string (maxDepth) + " levels";
                    return false;
                }
                state = c == '<' ? State::lessThan : State::text;
                return true;
            }
            lastWasSlash = c == '/';
            return true;
    }
    return true;
}

bool QLOutsideXml::Scan::feed (const char* bytes, size_t length)
{
    // A refusal is final: later pieces are not looked at, and why() keeps the first reason.
    if (! refusedBecause.empty())
        return false;
    // The markup characters alone: UTF-16 and UTF-32 text keeps them as ASCII units with zero
    // bytes between, which are passed over.
    for (size_t i = 0; i < length; ++i)
        if (bytes[i] != 0 && ! step (bytes[i]))
            return false;
    return true;
}

std::string QLOutsideXml::refusal (const char* bytes, size_t length)
{
    Scan scan;
    if (bytes != nullptr)
        scan.feed (bytes, length);
    return scan.why();
}

// A null result comes with why filled in. errorCode stays 0 when the scan, the entity check or a
// missing context is the cause, so a nonzero number comes from the empty-text case or the parser.
xmlDoc* QLOutsideXml::read (const char* bytes, int length, const char* encoding, int options, std::string& why,
                            int* errorCode)
{
    why.clear();
    if (errorCode != nullptr)
        *errorCode = 0;
    if (bytes == nullptr || length <= 0)
    {
        why = "there is no text";
        if (errorCode != nullptr)
            *errorCode = XML_ERR_DOCUMENT_EMPTY;
        return nullptr;
    }

    why = refusal (bytes, (size_t) length);
    if (! why.empty())
        return nullptr;

    // Nothing from the network, no external DTD, no entity substituted, no size limit lifted.
    options |= XML_PARSE_NONET;
    // XML_PARSE_NOENT switches substitution on, despite its name, so it is cleared with the rest.
    // This happens after the caller's options are in, so a caller cannot turn these back on.
    options &= ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID | XML_PARSE_HUGE | XML_PARSE_XINCLUDE);

    auto context = xmlNewParserCtxt();
    if (context == nullptr)
    {
        why = "out of memory";
        return nullptr;
    }

    auto doc = xmlCtxtReadMemory (context, bytes, length, nullptr, encoding, options);

    // In recovery mode libxml2 hands back what it read before it stopped at one of its own
    // limits; such a document is cut off, not repaired.
    const bool halted = (options & XML_PARSE_RECOVER) != 0 && context->disableSAX != 0;
    // The error number and the message belong to the context and must be copied before it is
    // freed. The document is separate and outlives it.
    const int lastError = context->errNo;
    std::string message = context->lastError.message != nullptr ? context->lastError.message : "";
    xmlFreeParserCtxt (context);

    while (! message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();

    if (doc == nullptr || halted)
    {
        why = message.empty() ? "the text is not XML" : message;
        if (errorCode != nullptr)
            *errorCode = lastError;
        // A halted recovery still yields a partial tree, which nobody else would free.
        if (doc != nullptr)
            xmlFreeDoc (doc);
        return nullptr;
    }

    // The scan judges bytes; this judges the parsed tree, whatever the text's encoding was.
    // pentities holds the parameter entities.
    const auto declares = [] (xmlDtd* dtd) { return dtd != nullptr && (dtd->entities != nullptr || dtd->pentities != nullptr); };
    if (declares (doc->intSubset) || declares (doc->extSubset))
    {
        why = "the document declares entities";
        xmlFreeDoc (doc);
        return nullptr;
    }

    return doc;
}

std::string QLOutsideXml::textOf (const xmlNode* node, size_t maxBytes, bool* cut)
{
    std::string text;
    if (cut != nullptr)
        *cut = false;

    // Returns false once the bound has cut something, which ends the walk below. text never
    // exceeds maxBytes, so the subtraction for room cannot wrap.
    const auto append = [&] (const xmlChar* content)
    {
        if (content == nullptr)
            return true;
        const auto* chars = reinterpret_cast<const char*> (content);
        const size_t size = std::strlen (chars);
        if (text.size() + size <= maxBytes)
        {
            text.append (chars, size);
            return true;
        }
        size_t room = maxBytes - text.size();
        // chars[room] is the first byte left out. While it is a UTF-8 continuation byte, the cut
        // moves back: with room 4 and "abc" followed by a two-byte character, room drops to 3 and
        // "abc" is kept whole.
        while (room > 0 && (static_cast<unsigned char> (chars[room]) & 0xc0) == 0x80)
            --room;
        text.append (chars, room);
        if (cut != nullptr)
            *cut = true;
        return false;
    };

    if (node == nullptr)
        return text;

    switch (node->type)
    {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
            append (node->content);
            return text;
        case XML_ELEMENT_NODE:
        // An attribute's value hangs below it as child nodes, so the same walk reads it.
        case XML_ATTRIBUTE_NODE:
        case XML_DOCUMENT_FRAG_NODE:
            break;
        default:
            return text;
    }

    // Walked without recursion: the nesting comes from the file. Entity references are not
    // entered: their children are the declared text, which is never expanded.
    for (auto* current = node->children; current != nullptr && current != node;)
    {
        if (current->type == XML_TEXT_NODE || current->type == XML_CDATA_SECTION_NODE)
        {
            if (! append (current->content))
                break;
        }
        else if (current->type == XML_ELEMENT_NODE && current->children != nullptr)
        {
            current = current->children;
            continue;
        }

        // Climbs from a last child to the nearest ancestor with a next sibling, stopping at node
        // so that its own siblings are not read. For <a>x<b>y</b>z</a> the order is x, b, y, back
        // up to b, then z, giving "xyz".
        while (current != node && current->next == nullptr)
            current = current->parent;
        if (current == node || current == nullptr)
            break;
        current = current->next;
    }

    return text;
}
