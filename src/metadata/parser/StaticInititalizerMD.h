#pragma once

#include "QLJuce.h"

#include <map>
#include <string>

/** The tables that translate the field names of chunk formats into the program's field names:
    nmix element names, LIST INFO ids and iXML USER names (upper-cased). Lookups are
    case-sensitive; callers that want otherwise upper-case first, as the iXML USER reader does.

    A process-wide singleton, filled by its constructor on first use and deleted at shutdown;
    after that only read, from any thread. */
class StaticInititalizerMD : public juce::DeletedAtShutdown
{
public:
    using Table = std::map<std::string, juce::String>;

    ~StaticInititalizerMD() override;

    const Table& getNmixTable() const noexcept      { return nmixTable; }
    /** In ascending id order, "IARL" first and "ITCH" last. */
    const Table& getListInfoTable() const noexcept  { return listInfoTable; }
    const Table& getIXmlUserTable() const noexcept  { return ixmlUserTable; }

    /** The field of a name in a table; empty when the name is not there. */
    static juce::String lookUp (const Table& table, const juce::String& name);

    JUCE_DECLARE_SINGLETON (StaticInititalizerMD, false)

private:
    StaticInititalizerMD();

    Table nmixTable, listInfoTable, ixmlUserTable;
};
