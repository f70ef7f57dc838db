#include "scripting/stdlib/LuaStandardLibrary.h"

#include "scripting/services/LuaModules.h"
#include "scripting/stdlib/LuaBigInteger.h"
#include "scripting/stdlib/LuaDirectoryIterator.h"
#include "scripting/stdlib/LuaFile.h"
#include "scripting/stdlib/LuaFileChooser.h"
#include "scripting/stdlib/LuaFileReader.h"
#include "scripting/stdlib/LuaFileWriter.h"
#include "scripting/stdlib/LuaLogger.h"
#include "scripting/stdlib/LuaNaming.h"
#include "scripting/stdlib/LuaRegex.h"
#include "scripting/stdlib/LuaSha.h"
#include "scripting/stdlib/LuaSpellCheck.h"
#include "scripting/stdlib/LuaString.h"
#include "scripting/stdlib/LuaStringArray.h"
#include "scripting/stdlib/LuaStringUtilities.h"
#include "scripting/stdlib/LuaTime.h"
#include "scripting/stdlib/LuaVariant.h"

void installLuaStandardLibrary()
{
    setLuaCommonModuleRegistrar ("qlregex", registerLuaRegex);
    setLuaCommonModuleRegistrar ("qlsha", registerLuaSha);
    setLuaCommonModuleRegistrar ("qlname", registerLuaNaming);
    setLuaCommonModuleRegistrar ("qlspellcheck", registerSpellCheck);
    setLuaCommonModuleRegistrar ("strutil", registerLuaStringUtilities);
    setLuaCommonModuleRegistrar ("qlbigint", LuaBigInteger::registerType);
    setLuaCommonModuleRegistrar ("qlstring", LuaString::registerType);
    setLuaCommonModuleRegistrar ("qlstringarray", LuaStringArray::registerType);
    setLuaCommonModuleRegistrar ("qltime", LuaTime::registerType);
    setLuaCommonModuleRegistrar ("qlvariant", LuaVariant::registerType);
    setLuaCommonModuleRegistrar ("qlfile", LuaFile::registerType);
    setLuaCommonModuleRegistrar ("qldiriterator", LuaDirectoryIterator::registerType);
    setLuaCommonModuleRegistrar ("qlfilereader", LuaFileReader::registerType);
    setLuaCommonModuleRegistrar ("qlfilewriter", LuaFileWriter::registerType);
    setLuaCommonModuleRegistrar ("qllogger", LuaLogger::registerType);
    setLuaCommonModuleRegistrar ("qlfilechooser", LuaFileChooser::registerType);
}
