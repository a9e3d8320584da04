#pragma once
// The interface language: the texts of the login window, the application title and the main
// window before any choice and for each of the three languages.
#include "account/login_controls.h"
#include "app/main_controls.h"
#include "app/window_state.h"

namespace tarvo {

// The login window's texts as it is created, before any language is chosen.
void SetLoginTextsBeforeChoice(WindowState<LoginControl>& login);
// The main window's texts as it is created, before any language is chosen.
void SetMainTextsBeforeChoice(WindowState<MainControl>& main);

// The texts of `langMode` (1 simplified, 2 English, 3 traditional) on both windows; the title
// becomes the caption of both.
void SetLoginTexts(WindowState<LoginControl>& login, int langMode);
void SetMainTexts(WindowState<MainControl>& main, int langMode);

// LangMode of a language list entry; kLangUnset for no entry.
int LangModeOfEntry(int entry);

}  // namespace tarvo
