/*
 * ce_only.h - the few Windows CE / Pocket PC calls that desktop Win32
 * headers lack: the shell menu bar, the extended power status, the
 * power-off key and the silent key-event flag. The tool includes it after
 * <windows.h> in every build; values desktop headers already have are
 * guarded.
 */
#ifndef VTALARM_WINAPI_CE_ONLY_H
#define VTALARM_WINAPI_CE_ONLY_H

#include <windows.h>

/* Shell menu bar. */
typedef struct tagSHMENUBARINFO {
  DWORD cbSize;
  HWND hwndParent;
  DWORD dwFlags;
  UINT nToolBarId;
  HINSTANCE hInstRes;
  int nBmpId;
  int cBmpImages;
  HWND hwndMB;
  COLORREF clrBk;
} SHMENUBARINFO, *PSHMENUBARINFO;

#ifndef WM_USER
#define WM_USER 0x0400
#endif
#define SHCMBM_SETSUBMENU (WM_USER + 400)
#define SHCMBM_GETSUBMENU (WM_USER + 401)
#define SHCMBM_GETMENU (WM_USER + 402)

#ifdef __cplusplus
extern "C++" {
#endif
BOOL SHCreateMenuBar(SHMENUBARINFO* info);
#ifdef __cplusplus
}
#endif

/* Extended power status. */
typedef struct _SYSTEM_POWER_STATUS_EX2 {
  BYTE ACLineStatus;
  BYTE BatteryFlag;
  BYTE BatteryLifePercent;
  BYTE Reserved1;
  DWORD BatteryLifeTime;
  DWORD BatteryFullLifeTime;
  BYTE Reserved2;
  BYTE BackupBatteryFlag;
  BYTE BackupBatteryLifePercent;
  BYTE Reserved3;
  DWORD BackupBatteryLifeTime;
  DWORD BackupBatteryFullLifeTime;
  DWORD BatteryVoltage;
  DWORD BatteryCurrent;
  DWORD BatteryAverageCurrent;
  DWORD BatteryAverageInterval;
  DWORD BatterymAHourConsumed;
  DWORD BatteryTemperature;
  DWORD BackupBatteryVoltage;
  BYTE BatteryChemistry;
} SYSTEM_POWER_STATUS_EX2, *PSYSTEM_POWER_STATUS_EX2;

/* Desktop headers have the line status values already. */
#ifndef AC_LINE_OFFLINE
#define AC_LINE_OFFLINE 0x00
#define AC_LINE_ONLINE 0x01
#define AC_LINE_BACKUP_POWER 0x02
#define AC_LINE_UNKNOWN 0xFF
#endif

#ifdef __cplusplus
extern "C++" {
#endif
DWORD GetSystemPowerStatusEx2(PSYSTEM_POWER_STATUS_EX2 status, DWORD length, BOOL update);
#ifdef __cplusplus
}
#endif

/* The power-off key: the platform suspends the device when it sees it. */
#define VK_OFF 0xDF
/* A synthesised key event without the key click. */
#ifndef KEYEVENTF_SILENT
#define KEYEVENTF_SILENT 0x0004
#endif

#endif
