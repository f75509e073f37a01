/* Resource identifiers of tarvel (tarvel.rc). Read by windres and by the C++ sources.
 *
 * Several dialogs reuse a control number with another meaning (1010, 1011, 1123, 1128, 1134,
 * 1137); each dialog's controls therefore carry the dialog's own prefix. */
#ifndef TARVEL_RESOURCE_H
#define TARVEL_RESOURCE_H

/* Menus (soft keys of the menu bar) */
#define IDM_OK_CANCEL 103
#define IDM_MAIN 161
#define IDM_NEXT_CANCEL 162
#define IDM_CONFIRM_CANCEL 163
#define IDM_ABOUT_OK 164
#define IDM_WELCOME 166

/* Menu commands */
#define ID_NEXT_CANCEL 32778 /* "Cancel" of IDM_NEXT_CANCEL */
#define ID_LOCK_NOW 32779
#define ID_CONFIGURE 32781
#define ID_ABOUT 32783
#define ID_SET_PASSWORD 32784
#define ID_OK 32785
#define ID_CANCEL 32786
#define ID_NEXT 32788
#define ID_CONFIRM 32790 /* "Done" of IDM_CONFIRM_CANCEL */
#define ID_ABOUT_OK 32794
#define ID_CONFIRM_CANCEL 32795 /* "Cancel" of IDM_CONFIRM_CANCEL */
#define ID_START_HERE 32796

/* Dialogs */
#define IDD_MAIN 105
#define IDD_SETUP_DEVICE 107
#define IDD_WIRELESS_MODE 113
#define IDD_REMOTE_LOCK 114
#define IDD_LOCK_CRITERIA 115 /* page of the configuration sheet */
#define IDD_OWNER_ID 117
#define IDD_VERIFY_PASSWORD 118
#define IDD_SET_PASSWORD 119
#define IDD_SETUP_OWNER 120
#define IDD_REMOTE_FILTER 122
#define IDD_WELCOME 123 /* also the layout every page re-applies after a turn of the screen */
#define IDD_RECONFIRM_PASSWORD 124
#define IDD_WHEN_LOCKED 126 /* page of the configuration sheet */
#define IDD_TIME_PICKER 127
#define IDD_EMERGENCY_NUMBER 130
#define IDD_LOCK_NOTE 131
#define IDD_ABOUT 132
#define IDD_OWNER_NUMBER 135
#define IDD_UNINSTALL 138
#define IDD_LOST_AND_FOUND 139

/* Bitmaps */
#define IDB_UNDERLINE 129           /* under a full-width edit field */
#define IDB_UNDERLINE_LABELLED 131  /* under an edit field with its label beside it */
#define IDB_UNDERLINE_EMERGENCY 132 /* under the emergency number */
#define IDB_SEPARATOR 136           /* the line under a page heading */
#define IDB_STRENGTH_MEDIUM 137     /* password strength meters of the set-password page */
#define IDB_STRENGTH_STRONG 139
#define IDB_STRENGTH_NONE 141 /* nothing typed yet */
#define IDB_STRENGTH_WEAK 142
#define IDB_RECONFIRM_WEAK 138 /* ... and of the reconfirm page */
#define IDB_RECONFIRM_STRONG 140
#define IDB_RECONFIRM_MEDIUM 143
#define IDB_UNDERLINE_LF_EMERGENCY 149 /* under the lost-and-found emergency number */
#define IDB_PRODUCT 154                /* the product picture of the welcome page */
#define IDB_UNDERLINE_OWNER_NUMBER 160 /* under the typed owner number */
#define IDB_UNDERLINE_TIME 181         /* under the hour and the minute of the time picker */

/* Icons */
#define IDI_PRODUCT 165

/* Main settings dialog (IDD_MAIN) */
#define IDC_MAIN_AUTO_LOCK 1000
#define IDC_MAIN_SHOW_OWNER 1001
#define IDC_MAIN_CALL_EMERGENCY 1002
#define IDC_MAIN_CALL_OWNER 1003
#define IDC_MAIN_OWNER_BUTTON 1007
#define IDC_MAIN_EMERGENCY_BUTTON 1009
#define IDC_MAIN_OWNER_NAME 1010
#define IDC_MAIN_EMERGENCY_NUMBER 1011
#define IDC_MAIN_TIME_BUTTON 1201
#define IDC_MAIN_TIME 1265
#define IDC_MAIN_SHOW_CLOCK 1283
#define IDC_MAIN_SHOW_MESSAGE 1284
#define IDC_MAIN_NOTE_BUTTON 1285
#define IDC_MAIN_OWNER_NUMBER_BUTTON 1286
#define IDC_MAIN_OWNER_NUMBER 1287
#define IDC_MAIN_AUTO_LOCK_LABEL 1303

/* Device page of the first-run setup (IDD_SETUP_DEVICE) */
#define IDC_SETUP_DEVICE_HEADER 301
#define IDC_SETUP_DEVICE_PROMPT 1104
#define IDC_SETUP_DEVICE_PHONE_LABEL 1107
#define IDC_SETUP_DEVICE_PHONE 1111

/* Wireless-mode dialog (IDD_WIRELESS_MODE) */
#define IDC_WIRELESS_HEADER 1048
#define IDC_WIRELESS_SEPARATOR 1049
#define IDC_WIRELESS_NOTE 1050
#define IDC_WIRELESS_SECURE_SCREEN_OFF 1051

/* Remote Lock Settings dialog (IDD_REMOTE_LOCK) */
#define IDC_REMOTE_SETTINGS_LABEL 1054
#define IDC_REMOTE_HEADER 1055
#define IDC_REMOTE_SEPARATOR 1056
#define IDC_REMOTE_SMS_FORMS 1059
#define IDC_REMOTE_FILTER_BUTTON 1060
#define IDC_REMOTE_LOST_AND_FOUND 1134
#define IDC_REMOTE_LOST_AND_FOUND_BUTTON 1291

/* Lock Criteria page (IDD_LOCK_CRITERIA) */
#define IDC_CRITERIA_REMOTE_BUTTON 1011
#define IDC_CRITERIA_REMOTE_LOCK 1061
#define IDC_CRITERIA_ACTIVE_SYNC 1062
#define IDC_CRITERIA_SYSTEM_RESET 1063
#define IDC_CRITERIA_SD_CARD 1064
#define IDC_CRITERIA_NET_DISCONNECT 1065
#define IDC_CRITERIA_WIRELESS_OFF 1066
#define IDC_CRITERIA_WIRELESS_BUTTON 1069
#define IDC_CRITERIA_HEADER 1255
#define IDC_CRITERIA_SEPARATOR 1256

/* Owner identification dialog (IDD_OWNER_ID) */
#define IDC_OWNER_ID_GET_INFO 1090
#define IDC_OWNER_ID_NAME 1091
#define IDC_OWNER_ID_EMAIL 1092
#define IDC_OWNER_ID_NAME_UNDERLINE 1093
#define IDC_OWNER_ID_EMAIL_UNDERLINE 1094

/* Password verification dialog (IDD_VERIFY_PASSWORD) */
#define IDC_VERIFY_EDIT 1096
#define IDC_VERIFY_UNDERLINE 1097
#define IDC_VERIFY_HEADER 1098

/* Set-password page (IDD_SET_PASSWORD) */
#define IDC_SET_UNASSIGN 1115
#define IDC_SET_HEADER 1116
#define IDC_SET_UNDERLINE 1117
#define IDC_SET_SEPARATOR 1118
#define IDC_SET_NOTE 1121
#define IDC_SET_STRENGTH 1122
#define IDC_SET_EDIT 1123
#define IDC_SET_LABEL 1124

/* Owner page of the first-run setup (IDD_SETUP_OWNER) */
#define IDC_SETUP_OWNER_NAME_LABEL 1010
#define IDC_SETUP_OWNER_NAME_UNDERLINE 1137
#define IDC_SETUP_OWNER_HEADER 1139
#define IDC_SETUP_OWNER_EMAIL_LABEL 1141
#define IDC_SETUP_OWNER_NAME 1142
#define IDC_SETUP_OWNER_EMAIL 1143
#define IDC_SETUP_OWNER_EMAIL_UNDERLINE 1147

/* Remote request filter dialog (IDD_REMOTE_FILTER) */
#define IDC_FILTER_LABEL 1155
#define IDC_FILTER_TYPE 1156
#define IDC_FILTER_UNDERLINE 1157
#define IDC_FILTER_WORD_LABEL 1158
#define IDC_FILTER_WORD 1159
#define IDC_FILTER_LOCK_TYPE 1160 /* shown for LOCK requests */
#define IDC_FILTER_PWD 1161
#define IDC_FILTER_MSG 1162 /* shown for NOTE requests */
#define IDC_FILTER_SPACE_NOTE 1163
#define IDC_FILTER_NOTE_TYPE 1165 /* shown for NOTE requests, where IDC_FILTER_LOCK_TYPE is */
#define IDC_FILTER_SYNTAX 1223    /* the syntax line; IDC_FILTER_SYNTAX_2 lies at the same place */
#define IDC_FILTER_SYNTAX_2 1224

/* Welcome page (IDD_WELCOME) */
#define IDC_WELCOME_NAME 202
#define IDC_WELCOME_PLATFORM 203
#define IDC_WELCOME_HEADER 1169
#define IDC_WELCOME_PICTURE 1171
#define IDC_WELCOME_VERSION 1172

/* Reconfirm page (IDD_RECONFIRM_PASSWORD) */
#define IDC_RECONFIRM_HEADER 1125
#define IDC_RECONFIRM_SEPARATOR 1126
#define IDC_RECONFIRM_LABEL 1127
#define IDC_RECONFIRM_EDIT 1128
#define IDC_RECONFIRM_NOTE 1129
#define IDC_RECONFIRM_UNDERLINE 1132
#define IDC_RECONFIRM_STRENGTH 1133

/* When Locked page (IDD_WHEN_LOCKED) */
#define IDC_WHEN_BLOCK_CALLS 1137
#define IDC_WHEN_OWNER_CALLS 1138
#define IDC_WHEN_KIND 1249

/* Time picker (IDD_TIME_PICKER) */
#define IDC_TIME_AMPM 1204
#define IDC_TIME_HOUR 1341
#define IDC_TIME_MINUTE 1342
#define IDC_TIME_HOUR_UNDERLINE 1345
#define IDC_TIME_MINUTE_UNDERLINE 1346
#define IDC_TIME_COLON 1347

/* Emergency number dialog (IDD_EMERGENCY_NUMBER) */
#define IDC_EMERGENCY_UNDERLINE 1230
#define IDC_EMERGENCY_LABEL 1232
#define IDC_EMERGENCY_NUMBER 1235

/* Lock note editor (IDD_LOCK_NOTE) */
#define IDC_NOTE_SEPARATOR 1239
#define IDC_NOTE_HEADER 1240
#define IDC_NOTE_EXPLANATION 1241
#define IDC_NOTE_EDIT 1245

/* About dialog (IDD_ABOUT) */
#define IDC_ABOUT_COMPANY 1257
#define IDC_ABOUT_WEB 1258
#define IDC_ABOUT_PHONE 1259
#define IDC_ABOUT_EMAIL 1260
#define IDC_ABOUT_DETAILS 1261
#define IDC_ABOUT_VERSION 1262
#define IDC_ABOUT_SEPARATOR 1263
#define IDC_ABOUT_HEADER 1264
#define IDC_ABOUT_ICON 1304

/* Owner number dialog (IDD_OWNER_NUMBER) */
#define IDC_OWNER_NUMBER_TAGS 1005  /* entries of the owner's contact card */
#define IDC_OWNER_NUMBER_VALUE 1012 /* the number of the chosen entry */
#define IDC_OWNER_NUMBER_EDIT 1250  /* a number typed when there is no contact card */
#define IDC_OWNER_NUMBER_UNDERLINE 1254
#define IDC_OWNER_NUMBER_LABEL 1302

/* Uninstall password dialog (IDD_UNINSTALL) */
#define IDC_UNINSTALL_PASSWORD 1306
#define IDC_UNINSTALL_PROMPT 1307
#define IDC_UNINSTALL_UNDERLINE 1321
#define IDC_UNINSTALL_HEADER 1348
#define IDC_PROTECTED_BY 1349
#define IDC_OWNER_NAME_LINE 1350
#define IDC_OWNER_CONTACT_LINE 1351
#define IDC_UNINSTALL_ICON 1352

/* Lost and Found dialog (IDD_LOST_AND_FOUND) */
#define IDC_LF_NAME 1123
#define IDC_LF_TAG 1128
#define IDC_LF_COLOR_CHECK 1134
#define IDC_LF_LABEL 1327
#define IDC_LF_PHONE 1328
#define IDC_LF_NAME_UNDERLINE 1329
#define IDC_LF_EMERGENCY 1330
#define IDC_LF_EMERGENCY_UNDERLINE 1331
#define IDC_LF_TAG_UNDERLINE 1332
#define IDC_LF_NAME_LABEL 1333
#define IDC_LF_TAG_LABEL 1334
#define IDC_LF_PHONE_LABEL 1335
#define IDC_LF_CALL_EMERGENCY 1336
#define IDC_LF_COLOR 1337
#define IDC_LF_REWARD 1338
#define IDC_LF_PHONE_UNDERLINE 1339

#endif
