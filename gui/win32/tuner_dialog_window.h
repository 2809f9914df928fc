// The tuner dialog's window on Windows.
#pragma once

#include <windows.h>

// The open tuner dialog, or null.
extern HWND neuralNetDialog;

INT_PTR CALLBACK neuralNetDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
