// Resource ids of the shell tests' script.
#define IDM_MAIN 161
#define IDM_OKCANCEL 103
#define IDD_PAGE_ONE 115
#define IDD_PAGE_TWO 126
#define IDD_PAGE_BROKEN 127

#define IDC_HEADING 1255
#define IDC_CHECK_ONE 1063
#define IDC_NOTE 1240

// Menu item ids. They arrive as the low word of WM_COMMAND's wParam, with lParam 0.
#define IDM_LOCK_NOW 32779
#define IDM_SET_PASSWORD 32784
#define IDM_CONFIGURE 32781
#define IDM_ABOUT 32783
#define IDM_OFF 32790
#define IDM_OK 32785
#define IDM_CANCEL 32786
