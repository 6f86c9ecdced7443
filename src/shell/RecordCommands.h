#pragma once

namespace cf {

class TFrmChild;
class TFrmCreateGrid;

// The commands that make records, on one project window, as its items run
// them: "新建此表格" (double click on a template, the template popup, the
// document toolbar), "快速增加(&Q)" and "符号" (the document toolbar; the main
// window's "符号(&S)" runs it).
void addFromTemplate(TFrmChild &window);
void quickAddDocuments(TFrmChild &window);
void pickSignForDocument(TFrmChild &window);
// "特殊字符" of the names dialog: the picker in mode 0, into the dialog's list.
void pickSignForNames(TFrmCreateGrid &dialog);

} // namespace cf
