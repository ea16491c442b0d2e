#pragma once
// Identifiers shared by resources.rc and the dialog's code.

#define IDI_APP 1

#define IDD_HDOPT 100
#define IDD_CURVEDATAGROUP 101

// The artwork, rendered from the SVG sources at 1x and 2x when the program is built.
// 300 on: the picture's layers, two a group, numbered by picture_layers.rc (generated).
#define IDR_OK_1X 202
#define IDR_OK_2X 203
#define IDR_CANCEL_1X 204
#define IDR_CANCEL_2X 205
#define IDR_UP_1X 206
#define IDR_UP_2X 207
#define IDR_DOWN_1X 208
#define IDR_DOWN_2X 209

// Control identifiers. None is IDOK or IDCANCEL: Enter and Esc in the dialog press nothing.
#define IDC_BBOK 1001
#define IDC_BBCANCEL 1002
#define IDC_CURVEDATAGROUP 1003
#define IDC_SGCVDATA 1004
#define IDC_BBUP 1005
#define IDC_BBDOWN 1006
#define IDC_LABEL_EDITOR 1007
#define IDC_IMAGE1 1008
