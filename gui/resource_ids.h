// Numbers shared by the resource script and the interface code: the command
// ids of the CHESSMENU menu and of the items added to it at run time, the
// control ids of the dialog templates, and the resource names.
// Plain #defines only, so that windres and both compilers read the same file.
#ifndef VELKIN_GUI_RESOURCE_IDS_H
#define VELKIN_GUI_RESOURCE_IDS_H

// ---- Resource names (windres reads the bare words of the .rc file; these are
// the same names as text for the code that loads them) ----
#ifndef RC_INVOKED
#define RES_MENU_NAME "ChessMenu"
#define RES_ICON_NAME "ChessIcon"
#define RES_CLASS_NAME "VelkinChessClass26"
#define RES_DIALOG_CLIENT "CLIENT"
#define RES_DIALOG_PAWN "PAWN"
// Dialogs of the settings, board set-up, analysis and tuner windows.
#define RES_DIALOG_TIMESET "TimeSet"
#define RES_DIALOG_SEARCHSET "SearchSet"
#define RES_DIALOG_GUIGAME "GUIGAME"
#define RES_DIALOG_WINBOARD "WINBOARD"
#define RES_DIALOG_BOOK "BOOK"
#define RES_DIALOG_BOARDSET "BOARDSET"
#define RES_DIALOG_ANALYSIS "ANALYSIS"
#define RES_DIALOG_NEURALNET "NEURALNET"
#endif

// ---- CHESSMENU: "&File" ----
#define IDM_LOAD_PGN 40009
#define IDM_SAVE_PGN 40011
#define IDM_LOAD_EPD 40106
#define IDM_NEXT_GAME 40010
#define IDM_PREVIOUS_GAME 40024
#define IDM_EXIT 24

// ---- "&Edit" ----
#define IDM_COPY_PGN 40006
#define IDM_PASTE_PGN 40004
#define IDM_COPY_FEN 40058
#define IDM_PASTE_FEN 40051
#define IDM_UNDO_PASTE 103
#define IDM_SETUP_BOARD 46

// ---- "&Game" ----
#define IDM_NEW_GAME 21
#define IDM_CONTINUE_GAME 40020
#define IDM_TAKE_BACK 40073
#define IDM_OFFER_DRAW 40018
#define IDM_RESIGN 40019
#define IDM_NEW_CHESS960 40092

// ---- "&Time" ----
#define IDM_SET_TIME_CONTROL 61
#define IDM_RESET_CLOCK 40057

// ---- "&Options" ----
#define IDM_ANALYSIS_WINDOW 40075
#define IDM_DISPLAY_ARROWS 40105
#define IDM_DISPLAY_INFO 73
#define IDM_EVAL_WHITE_POV 40059
#define IDM_HIGHLIGHT_LAST_MOVE 71
#define IDM_FLIP_BOARD 76
#define IDM_AUTO_FLIP 40064
#define IDM_DEFAULT_SETTINGS 40066
#define IDM_WINBOARD_SETTINGS 40065
#define IDM_SIZE_WINDOW_DEFAULT 40053

// ---- "&Computer" ----
#define IDM_ENGINE_WHITE 40
#define IDM_ENGINE_BLACK 41
#define IDM_TWO_PLAYER 42
#define IDM_ENGINE_SELFPLAY 43

// ---- "Search" (the three choice popups follow at run time) ----
#define IDM_USER_LEVEL 312
#define IDM_CLEAR_HASH 75
#define IDM_PONDER 40049

// ---- "Develop" (the 13 switch items follow at run time) ----
#define IDM_BOOK_EDIT 40054
#define IDM_DISPLAY_EVAL 40052
#define IDM_DISPLAY_TT_ENTRY 40061
#define IDM_DISPLAY_QSEARCH 40086
#define IDM_DISPLAY_MOVE_INFO 40005
#define IDM_DISPLAY_TB_PROBE 40101
#define IDM_DISPLAY_PERFT 40088
#define IDM_MIRROR_BOARD 40085
#define IDM_PLAY_PV 40060
#define IDM_PLAY_NULL_MOVE 40070

// ---- Commands that no menu item sends ----
#define IDM_PANEL_ANALYZE 40055
#define IDM_PANEL_BOOK 40063
#define IDM_RUN_BENCH 40100
#define IDM_STOP_AND_REPORT 110
#define IDM_TOGGLE_HASH_TABLE 74

// ---- Items added at run time ----
#define IDM_HASH_CHOICE_FIRST 1234
#define IDM_DEPTH_CHOICE_FIRST 151
#define IDM_THREAD_CHOICE_FIRST 200
#define IDM_CHOICE_SEPARATOR 1900
#define IDM_SWITCH_FIRST 1400
#define IDM_SWITCH_LAST 1412

// Positions of the top-level popups of CHESSMENU, in menu order.
#define MENU_POS_FILE 0
#define MENU_POS_EDIT 1
#define MENU_POS_GAME 2
#define MENU_POS_TIME 3
#define MENU_POS_OPTIONS 4
#define MENU_POS_COMPUTER 5
#define MENU_POS_SEARCH 6
#define MENU_POS_DEVELOP 7

// ---- CLIENT: the side panel ----
#define IDC_WHITE_NAME 114
#define IDC_BLACK_NAME 115
#define IDC_WHITE_CLOCK 112
#define IDC_BLACK_CLOCK 113
#define IDC_WHITE_ELAPSED 123
#define IDC_BLACK_ELAPSED 124
#define IDC_WHITE_MATERIAL 128
#define IDC_BLACK_MATERIAL 127
#define IDC_MOVE_NUMBER 129
#define IDC_MOVE_LIST 109
#define IDC_GO_START 110
#define IDC_GO_BACK 125
#define IDC_GO_FORWARD 126
#define IDC_GO_END 104
#define IDC_RETRACT 105
#define IDC_MOVE_NOW 107
#define IDC_BOOK_MODE 108
#define IDC_ANALYZE_MODE 1016
#define IDC_STATUS_GROUP 117
#define IDC_STATUS_TEXT 122

// ---- PAWN: the promotion dialog ----
#define IDC_PROMOTE_QUEEN 100
#define IDC_PROMOTE_ROOK 101
#define IDC_PROMOTE_BISHOP 102
#define IDC_PROMOTE_KNIGHT 103
#define IDC_PROMOTE_LABEL 104

// ---- ANALYSIS: the analysis window (its layout is kept by the main window) ----
#define IDC_ANALYSIS_TEXT 106
#define IDC_ANALYSIS_CLOSE 1045
#define IDC_ANALYSIS_MORE 1043
#define IDC_ANALYSIS_FEWER 1044
#define IDC_ANALYSIS_COPY 123
#define IDC_ANALYSIS_LINES 1046

// ---- TIMESET, SEARCHSET, GUIGAME/WINBOARD, BOOK: the settings dialogs ----
#define IDC_TIME_MINUTES 100
#define IDC_TIME_SECONDS 101
#define IDC_SEARCH_MAX_PLY 100
#define IDC_SEARCH_MAX_SECONDS 101
#define IDC_SEARCH_MAX_KILONODES 105
#define IDC_SEARCH_ALWAYS_WAIT 110
#define IDC_PREF_PLAYER_NAME 100
#define IDC_PREF_BOOK 1043
#define IDC_PREF_SYZYGY_PATH 1050
#define IDC_PREF_CONTEMPT_MID 1053
#define IDC_PREF_CONTEMPT_END 1054
#define IDC_PREF_HASH_MB 1047
#define IDC_PREF_USE_BOOK 1041
#define IDC_PREF_DRAW_OFFERS 1039
#define IDC_PREF_RESIGN 1038
#define IDC_PREF_WHITE_POV 1044
#define IDC_PREF_LOG_GAMES 1040
#define IDC_BOOK_PATH 181
#define IDC_BOOK_COUNT 180
#define IDC_BOOK_FREE 182
#define IDC_BOOK_SAVE 1018
#define IDC_BOOK_SAVE_AS 1010
#define IDC_BOOK_LOAD 1012
#define IDC_BOOK_CLEAR 1011
#define IDC_BOOK_DONE 1015
#define IDC_BOOK_FIRST_MOVE 1017
#define IDC_BOOK_MAX_MOVES 1013
#define IDC_BOOK_MAX_GAMES 1016
#define IDC_BOOK_MIN_GAMES 1014
#define IDC_BOOK_WHITE_PERCENT 1019
#define IDC_BOOK_BLACK_PERCENT 1020
#define IDC_BOOK_ADD_PGN 1004

// ---- BOARDSET: the board set-up panel (status text: IDC_STATUS_GROUP, IDC_STATUS_TEXT) ----
#define IDC_SETUP_PALETTE_FIRST 130
#define IDC_SETUP_PALETTE_LAST 141
#define IDC_SETUP_WHITE_OO 1032
#define IDC_SETUP_WHITE_OOO 1033
#define IDC_SETUP_BLACK_OO 1034
#define IDC_SETUP_BLACK_OOO 1035
#define IDC_SETUP_WHITE_TO_MOVE 150
#define IDC_SETUP_BLACK_TO_MOVE 151
#define IDC_SETUP_CLEAR 1036
#define IDC_SETUP_START 1037
#define IDC_SETUP_FLIP 1039
#define IDC_SETUP_DONE 1031
#define IDC_SETUP_CANCEL 1038

// The one timer of the main window.
#define GUI_TIMER_ID 1
#define GUI_TIMER_MS 50

#endif
