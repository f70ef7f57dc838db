#include "database/search/findparsemysql.h"

namespace
{
using Node = ExpressionNode;

/** The text as it may stand inside a single-quoted MySQL string literal. Quotes are doubled
    rather than backslashed, which also holds when the server does not treat backslash as an
    escape character. */
juce::String escapeLiteral (const juce::String& text)
{
    return text.replace ("\\", "\\\\").replace ("'", "''");
}

/** LIKE reads a backslash as its own escape character once the literal is read, so a
    backslash the user searches for is doubled for LIKE before it is escaped for the literal. */
juce::String escapeLikeLiteral (const juce::String& text)
{
    return escapeLiteral (text.replace ("\\", "\\\\"));
}
}

findparsemysql::findparsemysql (const juce::StringArray* fieldList)
{
    fields = fieldList;
    defaultAnd = true;
    identifierQuote = "`";
    thesaurus = nullptr;
}

void findparsemysql::translateExpression (juce::String& output, juce::Array<juce::var>&, ExpressionNode* root)
{
    translateWhere (output, root);
}

bool findparsemysql::translateWhere (juce::String& output, ExpressionNode* root)
{
    output.clear();

    if (root != nullptr && root->kind != Node::All)
        translate (*root, output, Node::NoOperator, fields != nullptr ? *fields : juce::StringArray(), thesaurus);

    return true;
}

juce::String findparsemysql::buildCondition (const juce::String& text)
{
    juce::String condition;

    if (text.trim().isNotEmpty())
        buildWhereClause (text, condition);

    // Callers append the condition after "where "; an empty one would be a syntax error
    // instead of the every-record search that "*" asks for.
    return condition.isEmpty() ? juce::String ("RecID>0") : condition;
}

void findparsemysql::translate (const ExpressionNode& node, juce::String& output, int32_t parentKind,
                                const juce::StringArray& likeFields, const int16_t* thesaurusSession) const
{
    if (! node.needsSql())
    {
        const ExpressionNode* matched = &node;

        if (node.kind == Node::Not)
        {
            output << "NOT ";
            if (node.left == nullptr)
                return;
            matched = node.left.get();
        }

        // MATCH must name exactly the columns of the FULLTEXT index, so a field restriction
        // never narrows it.
        output << "MATCH(" << quoteFieldList (fields != nullptr ? *fields : juce::StringArray()) << ") AGAINST('";
        writeBooleanText (*matched, output, Mode::required, thesaurusSession);
        output << "' IN BOOLEAN MODE) ";
        return;
    }

    switch (node.kind)
    {
        case Node::Or:
        case Node::And:
        {
            const bool grouped = node.kind < parentKind;

            if (grouped)
                output << "(";

            if (node.left != nullptr)
                translate (*node.left, output, node.kind, likeFields, thesaurusSession);

            output << (node.kind == Node::Or ? " OR " : " AND ");

            if (node.right != nullptr)
                translate (*node.right, output, node.kind, likeFields, thesaurusSession);

            if (grouped)
                output << ")";
            break;
        }

        case Node::Not:
        {
            const bool grouped = Node::Not < parentKind;

            if (grouped)
                output << "(";

            output << "NOT ";

            if (node.left != nullptr)
                translate (*node.left, output, Node::Not, likeFields, thesaurusSession);

            if (grouped)
                output << ")";
            break;
        }

        case Node::Equal:
        case Node::Greater:
        case Node::Less:
        {
            if (node.right != nullptr)
            {
                const juce::StringArray restricted (node.left != nullptr ? node.left->text : juce::String());
                translate (*node.right, output, parentKind, restricted,
                           node.kind == Node::Equal ? thesaurusSession : nullptr);
            }
            break;
        }

        case Node::Braced:
            output << "(" << node.text << ")";
            break;

        case Node::Contains:
            // concat_ws takes its separator first: without one, the first field would be taken
            // for the separator and never searched.
            output << "(concat_ws(' ', " << quoteFieldList (likeFields) << ") LIKE '%%"
                   << escapeLikeLiteral (node.text) << "%%')";
            break;

        case Node::All:   output << "(RecID>0)";  break;
        case Node::None:  output << "(RecID=0)";  break;

        default:
            break;
    }
}

void findparsemysql::writeBooleanText (const ExpressionNode& node, juce::String& output, Mode mode,
                                       const int16_t* thesaurusSession) const
{
    switch (node.kind)
    {
        case Node::Or:
        {
            if (mode == Mode::required)       output << "+(";
            else if (mode == Mode::excluded)  output << "-(";

            if (node.left != nullptr)   writeBooleanText (*node.left, output, Mode::optional, thesaurusSession);
            if (node.right != nullptr)  writeBooleanText (*node.right, output, Mode::optional, thesaurusSession);

            if (mode != Mode::optional)
                output << ") ";
            break;
        }

        case Node::And:
        {
            if (mode == Mode::optional)       output << "(";
            else if (mode == Mode::excluded)  output << "-(";

            if (node.left != nullptr)   writeBooleanText (*node.left, output, Mode::required, thesaurusSession);
            if (node.right != nullptr)  writeBooleanText (*node.right, output, Mode::required, thesaurusSession);

            if (mode != Mode::required)
                output << ") ";
            break;
        }

        case Node::Not:
            if (node.left != nullptr)
                writeBooleanText (*node.left, output, mode == Mode::excluded ? Mode::required : Mode::excluded,
                                  thesaurusSession);
            break;

        case Node::Term:
            if (auto synonyms = ExpressionTree::expandSynonyms (node, thesaurusSession))
                writeBooleanText (*synonyms, output, mode, nullptr);
            else
                writeWord (node, output, mode);
            break;

        case Node::Prefix:
            writeWord (node, output, mode);
            break;

        case Node::Quoted:
            output << "\"" << escapeLiteral (node.text) << "\"";
            break;

        case Node::Equal:
        case Node::Greater:
        case Node::Less:
            // The full-text clause already covers every indexed field; what the comparison
            // searches is its right side.
            if (node.right != nullptr)
                writeBooleanText (*node.right, output, mode, node.kind == Node::Equal ? thesaurusSession : nullptr);
            break;

        default:
            break;
    }
}

void findparsemysql::writeWord (const ExpressionNode& node, juce::String& output, Mode mode) const
{
    if (node.text.isEmpty())
        return;

    // The server's boolean syntax takes these characters as operators even inside a word, and
    // rejects the whole query ("john@example.com", "dog~"); such a word is searched as a phrase
    // of its parts instead, which is what the index holds of it.
    if (node.text.containsAnyOf ("@~<>()\"*"))
    {
        const auto phrase = node.text.removeCharacters ("\"*").trim();
        if (phrase.isEmpty())
            return;

        if (! output.endsWithChar ('\''))
            output << " ";
        if (mode == Mode::required)       output << "+";
        else if (mode == Mode::excluded)  output << "-";
        output << "\"" << escapeLiteral (phrase) << "\"";
        return;
    }

    if (! output.endsWithChar ('\''))
        output << " ";

    if (mode == Mode::required)       output << "+";
    else if (mode == Mode::excluded)  output << "-";

    output << escapeLiteral (node.text);

    // Without a thesaurus every word is searched as a prefix.
    if (node.kind == Node::Prefix || thesaurus == nullptr)
        output << "*";
}
