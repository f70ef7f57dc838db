#include "scripting/stdlib/LuaStandardLibrary.h"

#include "scripting/modules/LuaModules.h"
#include "scripting/stdlib/values/LuaBigInteger.h"
#include "scripting/stdlib/files/LuaDirectoryIterator.h"
#include "scripting/stdlib/files/LuaFile.h"
#include "scripting/stdlib/files/LuaFileChooser.h"
#include "scripting/stdlib/files/LuaFileReader.h"
#include "scripting/stdlib/files/LuaFileWriter.h"
#include "scripting/stdlib/files/LuaLogger.h"
#include "scripting/stdlib/naming/LuaNaming.h"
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
