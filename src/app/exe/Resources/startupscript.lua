-- Run once in the main Lua state when the program has started. This build needs nothing more
-- at start-up; a module of the same name in the support folder is found first and runs instead.
return true
