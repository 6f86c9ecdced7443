#pragma once

namespace cf {

class TFrmChild;
struct TreeNode;

// What a project window looked like when it closed, kept per project file in
// the user's layout settings: the splitters, the open folders of the project
// tree and the record shown.
namespace windowlayout {

void save(TFrmChild &window);
void restoreSplitters(TFrmChild &window);
// Opens the folders that were open; the tree is loaded.
void restoreProjectTree(TFrmChild &window);
// The record shown last, when the tree still has it and no question is open.
TreeNode *lastRecord(TFrmChild &window);

} // namespace windowlayout
} // namespace cf
