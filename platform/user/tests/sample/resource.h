// Identifiers of the sample dialogs in sample.rc.
#define IDD_PASSWORD 119
#define IDD_CONFIRM 120
#define IDB_LOCKED 105
#define IDB_OPEN 104
#define IDC_PASSWORD 1123
#define IDC_CONFIRM 1124
#define IDC_LOCK_AFTER 1130
#define IDC_REMEMBER 1131
#define IDC_PADLOCK 1140
#define IDC_SUMMARY 1201
