#pragma once
// The controls of the login window, by the names the rest of the code uses.
namespace tarvo {

enum class LoginControl {
  frmlogin,    // the window itself: caption
  wb1,         // banner page: caption = address
  sGroupBox1,  // frame of the fields
  sLabel1,
  sLabel2,
  sLabel3,
  edt_user,
  edt_pass,
  chkpass,   // remember name and password
  lang,      // interface language list
  sButton1,  // registration
  sButton2,  // top-up
  btn_login,
  btn_exit,
  Label3,     // welcome, progress and result line
  chkstatus,  // never shown; saved with the other settings
  kCount
};

// Entries of the language list, in list order.
enum LanguageEntry : int { kEntrySimplified = 0, kEntryEnglish = 1, kEntryTraditional = 2 };

}  // namespace tarvo
