// The graphical run mode on Windows: the main window's class, its creation
// with the engine, and the message loop.
#pragma once

#include <windows.h>

#include "chess/types.h"

class Win32Host;

// The graphical mode from the window class to the end of the message loop,
// after which the engine threads are stopped; answers the program's exit code
// (0 when the class or the window cannot be made).
int runGraphicalMode(HINSTANCE instance, int showCommand);

// Starts the engine, creates the main window with its side panel and bitmaps,
// and starts the first game; false when the window cannot be created.
bool createMainWindow(HINSTANCE instance, int showCommand, Win32Host& host);

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK panelDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The piece picked in the PAWN dialog.
extern PieceType promotionChoice;
INT_PTR CALLBACK promotionDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Face of an owner-drawn button: sunken and tinted when pressed, raised in
// the button colour otherwise. Shrinks the rectangle to the inside of the
// edge and leaves black text and the fill as background colour.
void drawButtonFace(bool pressed, RECT& rect, HDC dc);
