#pragma once

namespace cf {

class TFrmChild;

// The project tree's editing commands and the template library switch on a
// project window, as its menu items run them: 新增同级目录, 新增下级目录, 重命名,
// 删除, 克隆表格, 导入WORD文档, 打开其他模板.
void addSiblingFolder(TFrmChild &window);
void renameNode(TFrmChild &window);
void deleteNode(TFrmChild &window);
// 上移/下移: the focused node changes places with its sibling above or below.
void moveNodeUp(TFrmChild &window);
void moveNodeDown(TFrmChild &window);
void cloneDocument(TFrmChild &window);
void addChildFolder(TFrmChild &window);
void importWord(TFrmChild &window);
void openOtherTemplateLibrary(TFrmChild &window);

} // namespace cf
