#pragma once

#include <QString>

namespace cf {

class DocumentHost;
class ProjectSession;
struct TreeNode;

// "生成报验表(&B)": the fixed form 模板库/报验表.doc goes into the document the
// host shows (node's own), and its six fields are filled from the project
// information, the sub-item code table and the tree. Nothing is stored here.
// Returns false, doing nothing, when node is not a document.
bool dxBarBuildBYBClick(ProjectSession &session, DocumentHost &host, const TreeNode *node);

QString inspectionFormPath();

} // namespace cf
