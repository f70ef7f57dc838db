-- The library templates this build offers when nothing else defines `databaseOptions` (a site's
-- prefs.lua may define its own, which then takes the place of all of these).
--
-- A template declares the library's own metadata columns (buildTable, through createField), the
-- columns of its full-text index (getIndexes), the columns that get value lists for the
-- browsers and filters (buildNormaledTables, through createNormaledField) and the columns the
-- filter browser starts with (getFilterBrowser). The columns every library has (Filename,
-- Pathname, Duration, the format columns, ...) are the program's own and are not listed here.

if databaseOptions ~= nil then
    return databaseOptions
end

local templates = {
    ["Music and FX"] = {
        fields  = { "Description", "Category", "SubCategory", "CatID", "Library", "Keywords",
                    "Notes", "Designer", "Manufacturer", "Microphone", "Location", "Artist",
                    "Album", "Composer", "Genre" },
        indexes = { "Filename", "Description", "Category", "SubCategory", "Keywords", "Library",
                    "Notes", "Designer", "Artist", "Album" },
        facets  = { "Category", "SubCategory", "Library", "Designer", "Manufacturer", "Genre" },
        browser = { "Category", "SubCategory", "Library" },
    },
    ["Music"] = {
        fields  = { "Description", "Category", "Library", "Artist", "Album", "Composer", "Genre",
                    "Keywords", "Notes" },
        indexes = { "Filename", "Description", "Artist", "Album", "Composer", "Keywords", "Notes" },
        facets  = { "Category", "Library", "Artist", "Album", "Genre" },
        browser = { "Genre", "Artist", "Album" },
    },
    ["Sound Effects"] = {
        fields  = { "Description", "Category", "SubCategory", "CatID", "Library", "Keywords",
                    "Notes", "Designer", "Manufacturer", "Microphone", "Location" },
        indexes = { "Filename", "Description", "Category", "SubCategory", "Keywords", "Library",
                    "Notes" },
        facets  = { "Category", "SubCategory", "Library", "Designer", "Manufacturer" },
        browser = { "Category", "SubCategory", "Library" },
    },
}

databaseOptions = { templates = templates }

local function templateNamed (name)
    return templates[name] or templates["Music and FX"]
end

function databaseOptions:buildTable (name)
    for _, field in ipairs (templateNamed (name).fields) do
        createField (field)
    end
end

function databaseOptions:getIndexes (name)
    return templateNamed (name).indexes
end

function databaseOptions:buildNormaledTables (name)
    for _, field in ipairs (templateNamed (name).facets) do
        createNormaledField (field, 255)
    end
end

function databaseOptions:getFilterBrowser (name)
    return templateNamed (name).browser
end

-- The iXML columns are the program's own; no template adds any.
function databaseOptions:buildIXMLFields ()
end

return databaseOptions
