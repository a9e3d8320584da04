#pragma once
// The interface language of the login window and the application title: the login window's
// texts before any choice and for each of the three languages. The main window keeps its own
// table (MainWindowController::ApplyLanguage); the language list applies both.
#include "account/login_controls.h"
#include "views/window_state.h"

namespace tarvo {

// The login window's texts as it is created, before any language is chosen.
void SetLoginTextsBeforeChoice(WindowState<LoginControl>& login);

// The texts of `langMode` (1 simplified, 2 English, 3 traditional); the title becomes the
// window's caption.
void SetLoginTexts(WindowState<LoginControl>& login, int langMode);

// LangMode of a language list entry; kLangUnset for no entry.
int LangModeOfEntry(int entry);

}  // namespace tarvo
