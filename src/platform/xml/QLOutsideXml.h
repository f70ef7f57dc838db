#pragma once

#include <cstddef>
#include <string>

typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;

/*
    The one way libxml2 reads XML that came from outside (sounds' chunks, XMP packets, property
    lists, spot lists, exports). libxml2 keeps its own nesting limit (no huge documents are asked
    for), never touches the network and never loads an external DTD; on top of that:
    - a document that declares entities is refused: libxml2 keeps references to them in the tree
      and expands them whenever a node's content is read, so one small declaration used a few
      thousand times turns a file of kilobytes into gigabytes of text;
    - an element with more attributes than the limit is refused before libxml2 sees it, since
      libxml2 compares every attribute of an element with every other and appends each to the
      end of the element's list (6,000 attributes on one element took a tenth of a second, and
      the cost grows with the square of the count);
    - text is read without expanding entity references, up to a bound.
*/
namespace QLOutsideXml
{
/** Deepest element nesting read; the same depth libxml2 refuses beyond by default. */
constexpr int maxDepth = 256;
/** Most attributes one element may carry: far more than any chunk, packet or list holds, few
    enough that libxml2's work over one element's attributes stays in milliseconds. */
constexpr int maxAttributes = 1000;

/** Null when the bytes are too hostile to read, with `why` saying what was refused. `options`
    are libxml2's parser options; those that load or expand outside content are dropped. With
    `errorCode`, the parser's last error number when nothing was read. */
xmlDoc* read (const char* bytes, int length, const char* encoding, int options, std::string& why,
              int* errorCode = nullptr);

/** The markup of a text fed in pieces (a file read in chunks): the same checks as `refusal`. */
class Scan
{
public:
    /** False once the text is refused; `why` then says why. */
    bool feed (const char* bytes, size_t length);
    const std::string& why() const noexcept  { return refusedBecause; }

private:
    enum class State { text, lessThan, bang, comment, instruction, cdata, doctype, doctypeComment, declaration, endTag, startTag };
    State state = State::text;
    std::string pending;      // what follows "<!" until the kind of declaration is known
    std::string recent;       // the last few characters, for the ends of comments, sections and declarations
    char quote = 0;
    bool inSubset = false;
    bool lastWasSlash = false;
    int depth = 0;
    int attributes = 0;
    std::string refusedBecause;

    bool step (char c);
    void remember (char c);
    bool recentEndsWith (const char* token) const;
};

/** Why the bytes must not be handed to libxml2 (elements nested past maxDepth, an element with
    more than maxAttributes attributes); empty when they may. Looks at markup bytes only, so it
    holds for every encoding whose markup characters are single ASCII bytes or ASCII units with
    zero bytes between them. */
std::string refusal (const char* bytes, size_t length);

/** The text of the node and everything inside it (text and CDATA in document order), entity
    references not expanded, at most maxBytes bytes (cut at a UTF-8 character boundary, `cut`
    then set). */
std::string textOf (const xmlNode* node, size_t maxBytes, bool* cut = nullptr);
}
