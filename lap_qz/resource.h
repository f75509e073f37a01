/* Resource identifiers of lap_qz (lap_qz.rc). Read by windres and by the C++ sources. */
#ifndef LAP_QZ_RESOURCE_H
#define LAP_QZ_RESOURCE_H

/* Menus */
#define IDM_LOCK_SCREEN 102 /* the lock screen's soft keys */

/* Dialogs */
#define IDD_LOCK_SCREEN 103 /* the lock screen, shown by VerifyUser */
#define IDD_ENROLLMENT 104  /* the enrollment notice */

/* Bitmaps */
#define IDB_PADLOCK_OPEN 104   /* the password shows in clear */
#define IDB_PADLOCK_CLOSED 105 /* the password is masked */
#define IDB_RULE 106           /* the line under the password field */
#define IDB_INFO 107           /* the information icon */
#define IDB_INFO_PRESSED 108   /* ... while the information is shown */
#define IDB_ATTEMPTS 112       /* the failed-attempts icon */

/* Icons */
#define IDI_PRODUCT 111

/* Controls of the lock screen */
#define IDC_HEADING 1003
#define IDC_PRODUCT_ICON 1004
#define IDC_NAME_LINE 1005
#define IDC_CONTACT_LINE 1006
#define IDC_PADLOCK 1007
#define IDC_PASSWORD 1008
#define IDC_PASSWORD_LABEL 1009
#define IDC_CALL_OWNER 1010
#define IDC_CALL_EMERGENCY 1011
#define IDC_INFO_ICON 1012
#define IDC_LOCK_INFO 1013
#define IDC_NOTE 1014
#define IDC_CLOCK_TIME 1017
#define IDC_CLOCK_DATE 1018
#define IDC_CALL_RETURN 1020
#define IDC_CALL_911 1021
#define IDC_ATTEMPTS_ICON 1023

/* Controls of the enrollment notice */
#define IDC_ENROLLMENT_OK 1002

/* Commands of the lock screen's menu bar */
#define IDM_OK 40003
#define IDM_TOGGLE 40004

#endif
