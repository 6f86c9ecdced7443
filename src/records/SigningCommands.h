#pragma once

namespace cf {

class TFrmChild;

// The project window's signature commands: 签名人, 签名 (the selected records,
// the focused branch or the whole project) and 签名检查. The record on screen
// is stored and closed before records are signed, and shown again after.
void showSigners(TFrmChild &window);
void signRecords(TFrmChild &window);
void checkSignatures(TFrmChild &window);

} // namespace cf
