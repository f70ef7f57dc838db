-- The customisation hooks of this build: the table `qlcustom`, whose functions the program
-- calls as methods (getCustomColours, getAllowPrefOverride, getWindowsFontName, getLibraryName,
-- getManualPath, getAboutBoxURL) and whose other fields (prefs, fontSize, ...) it reads.
-- A plain build defines none of them: every setting keeps the program's own default.
qlcustom = qlcustom or {}

-- The library templates of this build, unless a site's prefs.lua already defined its own.
if databaseOptions == nil then
    require "databaseoptions"
end

return qlcustom
