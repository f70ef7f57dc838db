#include "scripting/stdlib/LuaStandardLibrary.h"

#include "scripting/modules/LuaModules.h"
#include "scripting/stdlib/values/LuaBigInteger.h"
#include "scripting/stdlib/files/LuaDirectoryIterator.h"
#include "scripting/stdlib/files/LuaFile.h"
#include "scripting/stdlib/files/LuaFileChooser.h"
#include "scripting/stdlib/files/LuaFileReader.h"
#include "scripting/stdlib/files/LuaFileWriter.h"
#include "scripting/stdlib/files/LuaImportText.h"
#include "scripting/stdlib/files/LuaLogger.h"
#include "scripting/stdlib/naming/LuaNaming.h"
#include "scripting/stdlib/naming/LuaRenamer.h"
#include "scripting/stdlib/text/LuaCollator.h"
#include "scripting/stdlib/text/LuaRegex.h"
#include "scripting/stdlib/text/LuaSha.h"
#include "scripting/stdlib/text/LuaSpellCheck.h"
#include "scripting/stdlib/text/LuaString.h"
#include "scripting/stdlib/text/LuaStringArray.h"
#include "scripting/stdlib/text/LuaStringUtilities.h"
#include "scripting/stdlib/values/LuaTime.h"
#include "scripting/stdlib/values/LuaVariant.h"

void installLuaStandardLibrary()
{
    setLuaModuleRegistrar ("qlregex", registerLuaRegex);
    setLuaModuleRegistrar ("qlsha", registerLuaSha);
    setLuaModuleRegistrar ("qlname", registerLuaNaming);
    setLuaModuleRegistrar ("qlspellcheck", registerSpellCheck);
    setLuaModuleRegistrar ("strutil", registerLuaStringUtilities);
    setLuaModuleRegistrar ("qlbigint", LuaBigInteger::registerType);
    setLuaModuleRegistrar ("qlstring", LuaString::registerType);
    setLuaModuleRegistrar ("qlstringarray", LuaStringArray::registerType);
    setLuaModuleRegistrar ("qltime", LuaTime::registerType);
    setLuaModuleRegistrar ("qlvariant", LuaVariant::registerType);
    setLuaModuleRegistrar ("qlfile", LuaFile::registerType);
    setLuaModuleRegistrar ("qldiriterator", LuaDirectoryIterator::registerType);
    setLuaModuleRegistrar ("qlfilereader", LuaFileReader::registerType);
    setLuaModuleRegistrar ("qlfilewriter", LuaFileWriter::registerType);
    setLuaModuleRegistrar ("qllogger", LuaLogger::registerType);
    setLuaModuleRegistrar ("qlfilechooser", LuaFileChooser::registerType);
    setLuaModuleRegistrar ("qlimporttext", LuaImportText::registerType);
    setLuaModuleRegistrar ("ucol getLangCode", registerLuaCollator);
    setLuaModuleRegistrar ("qlrenamer", registerLuaRenamer);
}
