// The window handles and GDI objects of the graphical mode, owned by the
// window thread: the main window, its child panels and the clock font.
#pragma once

#include <windows.h>

extern HWND mainWindow;
extern HWND panelDialog;
// The set-up panel and the analysis window while they are open.
extern HWND setupDialog;
extern HWND analysisDialog;
extern HFONT boldFont;
