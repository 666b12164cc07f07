// resource.h - identifiers of the tool's resources and controls, shared by
// the resource script and the code.
#ifndef VTALARM_RESOURCES_RESOURCE_H
#define VTALARM_RESOURCES_RESOURCE_H

#define IDR_MENU 102        // menu 102 and its menu-bar resource
#define IDI_APP_ICON 103

#define IDS_MENU_BUTTON 40002
#define IDS_VONTRA_BUTTON 40003

#define IDM_MENU_BUTTON 40001     // second menu-bar button (drop-down)
#define IDM_START_HOST 40004      // first menu-bar button
#define IDM_OPEN 40007
#define IDM_EXIT 40008
#define IDM_SEARCH_APP 40009
#define IDM_ALARM_SOUND 40010
#define IDM_TRACK_LOG 40011
#define IDM_KEY_OPTION 40013
#define IDM_POWER_OPTION 40016
#define IDM_MANUAL 40018

#define IDC_POINT_LIST 1000
#define IDC_FOLDER_LABEL 1030
#define IDC_FILE_LABEL 1031
#define IDC_COORD_LABEL 1032

#endif
