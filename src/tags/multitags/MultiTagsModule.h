#pragma once

struct sqlite3;
class QLMultiTagsDB;

/** Registers the virtual-table module "multitags" on the connection. A table of the module has
    the columns tag_name, tag_type and ids; every row inserted into it adds the record id `ids` to
    the tag `tag_name` of the family `tag_type`: the insert hands the addition to the table's
    "multitags" queue thread and returns, and the additions run there in insertion order.
    Dropping the table (or closing the connection) drains the queue and writes the family
    tables. Selects see no rows; updates and deletes are ignored.

    With a store, tables feed that store (cleared at every connect, never deleted). Without one,
    each table makes its own: in memory when created without arguments, else in the file named by
    its arguments path="<folder>",<name>.sqlite (multitags.sqlite when the name is left out) in the
    folder's MultiTags subfolder, replaced if it exists; a name that is not a plain file name
    fails the CREATE (and is logged). SQLITE_OK, or SQLITE_MISUSE when the
    connection already has the module. */
int registerMultiTagsModule (sqlite3* db, QLMultiTagsDB* store);
