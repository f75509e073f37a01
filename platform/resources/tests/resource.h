// Identifiers of the resources in test.rc.
#define IDD_NOTICE 104
#define IDC_NOTICE_TEXT 1001
#define IDC_NOTICE_OK 1002
#define IDM_SOFTKEYS 166
#define IDM_START 32796
#define IDM_OPTIONS 32797
#define IDM_ABOUT 32798
#define IDM_EXIT 32799
#define IDM_OK 32785
#define IDB_TINY 154
#define IDB_PALETTED 129
#define IDI_APP 165
// Block 2, slot 1 of the string table, since 17 >> 4 is 1, plus 1.
#define IDS_GREETING 17
