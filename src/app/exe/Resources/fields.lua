-- The field module of this build. Scripts and the database layer require "fields" (the database
-- layer reloads it whenever a server connection is made); a site may put its own field tables
-- here. A plain build has none.
return {}
