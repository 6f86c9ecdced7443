#pragma once

namespace cf {
class Connection;

// Table layouts of the files the program reads. The program itself never
// creates tables; these are for the tools that build seed files and libraries.
namespace schema {

// ZLTable (nine columns, in this order), GCInfo and Config of a project file.
void createProjectTables(Connection &db);
// Templet and the three code tables of a template library.
void createLibraryTables(Connection &db);

} // namespace schema
} // namespace cf
