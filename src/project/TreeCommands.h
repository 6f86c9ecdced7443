#pragma once

namespace cf {

class TFrmChild;

// The project tree's editing commands and the template library switch on a
// project window: 新增同级目录, 重命名, 删除, 克隆表格, 打开其他模板.
void installTreeCommands(TFrmChild &window);

// The commands themselves, as the menu items run them.
void addSiblingFolder(TFrmChild &window);
void renameNode(TFrmChild &window);
void deleteNode(TFrmChild &window);
void cloneDocument(TFrmChild &window);
void openOtherTemplateLibrary(TFrmChild &window);

} // namespace cf
