#pragma once

#include <QString>

namespace cf {

class DocumentCycle;
class ProjectSession;
struct TreeNode;

// "生成报验表(&B)": the fixed form 模板库/报验表.doc goes into node's document,
// and its six fields are filled from the project information, the sub-item
// code table and the tree. When the host shows another document (the focus
// moved by keyboard, which opens nothing), that one is stored and node's own
// is opened first, so the form never lands in another node's document.
// Nothing is stored here. Returns false, doing nothing, when node is not a
// document; throws when node's document cannot be opened.
bool buildInspectionApplication(ProjectSession &session, DocumentCycle &cycle, TreeNode *node);

QString inspectionFormPath();

} // namespace cf
