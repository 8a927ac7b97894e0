// Making and removing folders, and deleting whole trees.
//
// Paths are CP932 and looked up as files.h looks them up, and the kept names of each folder follow what is made
// and removed here. Making a folder fails when it exists, as the system's does (MakeFolders alone takes an
// existing one as done); a tree delete removes read-only entries too and never follows a symbolic link. Each
// step passes the fault point of MakeFolder or Delete.
#pragma once

#include <string>

namespace platform {

bool RemoveFolder(const std::string& path);  // an empty folder
bool MakeFolder(const std::string& path);    // one level; fails when it exists or the parent is missing
// As MakeFolder, for its owner alone (0700): what the folder will hold is nobody else's to read.
bool MakePrivateFolder(const std::string& path);
bool MakeFolders(const std::string& path);   // and every missing parent; an existing folder is success
// Deletes a file or a whole folder tree; read-only entries are deleted too, a symbolic link is removed as a
// link and never followed.
bool DeleteTree(const std::string& path);

}  // namespace platform
