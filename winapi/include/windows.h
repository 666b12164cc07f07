/*
 * windows.h - the subset of the Win32 / Windows CE interface that the tool
 * calls, declared from what the tool needs. On the device build the text
 * unit WCHAR is char16_t and every call is implemented by the simulated
 * Pocket PC in device/. Against the real platform headers this file is not
 * used at all; the tool's sources compile there unchanged.
 *
 * Calls that exist only on Windows CE (shell menu bar, extended power
 * status, VK_OFF) live in ../ce/ce_only.h, which both builds share.
 */
#ifndef VTALARM_WINAPI_WINDOWS_H
#define VTALARM_WINAPI_WINDOWS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
/* The C library's wide and string headers come first, so that the std::
 * names they bring in are not mixed with the WCHAR overloads below. */
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

/* ---- basic types ------------------------------------------------------ */

typedef char16_t WCHAR;
/* Handles UTF-16 code units, not whole characters: one beyond U+FFFF takes two. Lengths and buffer
   sizes given in characters count these 2-byte units. */
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR TCHAR;
typedef LPWSTR LPTSTR;
typedef LPCWSTR LPCTSTR;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef uint8_t BYTE;
typedef BYTE* LPBYTE;
typedef uint16_t WORD;
/* Built on the fixed-width types because long may be 64 bits wide on the build host. DWORD, LONG,
   ULONG and UINT stay at 4 bytes, so shifts, wraparound and structure sizes match the 32-bit
   platform. */
typedef uint32_t DWORD;
typedef DWORD* LPDWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t UINT;
typedef int INT;
/* An int, not bool, so success may be any nonzero value and a test against TRUE can miss it.
   GetMessageW even uses -1. */
typedef int BOOL;
typedef short SHORT;
typedef uint16_t USHORT;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef intptr_t LRESULT;
/* WPARAM, LPARAM and LRESULT are as wide as a pointer, since messages carry structure and string
   addresses in them. Storing one in a LONG or DWORD would cut the address on a 64-bit host. */
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef DWORD COLORREF;
typedef LONG HRESULT;
typedef LONG LSTATUS;

#define VTA_DECLARE_HANDLE(name) \
  struct name##__ {              \
    int unused;                  \
  };                             \
  typedef struct name##__* name
/* Each handle name becomes a pointer to its own dummy structure, so passing an HDC where an HWND
   is expected does not compile. The structures exist for this type check alone; a handle's target
   is not to be read through them. */
VTA_DECLARE_HANDLE(HWND);
VTA_DECLARE_HANDLE(HINSTANCE);
VTA_DECLARE_HANDLE(HMENU);
VTA_DECLARE_HANDLE(HDC);
VTA_DECLARE_HANDLE(HHOOK);
VTA_DECLARE_HANDLE(HBRUSH);
VTA_DECLARE_HANDLE(HFONT);
VTA_DECLARE_HANDLE(HPEN);
VTA_DECLARE_HANDLE(HBITMAP);
VTA_DECLARE_HANDLE(HICON);
VTA_DECLARE_HANDLE(HKEY);
#undef VTA_DECLARE_HANDLE
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
/* An untyped pointer, so brushes, pens, fonts and bitmaps convert to it without a cast. Going
   back, as with the result of SelectObject or GetStockObject, needs an explicit cast in C++. */
typedef void* HGDIOBJ;
typedef HKEY* PHKEY;

#define TRUE 1
#define FALSE 0
#ifndef NULL
#define NULL nullptr
#endif
#define CONST const
#define WINAPI
#define CALLBACK
#define APIENTRY

/* Pastes the u prefix straight onto the argument, giving a char16_t literal: TEXT("a") becomes
   u"a". Pasting stops macro expansion, so the argument must be a literal itself; a macro NAME
   would turn into the identifier uNAME. */
#define TEXT(s) u##s
#define _T(s) u##s

#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu

/* The result is an unsigned WORD. A packed coordinate of -1 comes out as 65535, so signed values
   need a cast to SHORT before they are widened. */
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
/* The cast through DWORD keeps the upper half zero on a 64-bit host. MAKELPARAM(5, 0xFFFF) gives
   0xFFFF0005; widening the negative LONG directly would fill the upper 32 bits with ones. */
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
/* Red sits in the lowest byte: RGB(0x12, 0x34, 0x56) is 0x00563412. The BYTE casts drop higher
   bits, so a component of 256 becomes 0 rather than saturating. */
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))
/* Carries a 16-bit resource number in a string pointer. The result is not an address: it may go to
   calls that accept resource identifiers, but reading text through it would fault. */
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEW

/* ---- structures ------------------------------------------------------- */

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *LPPOINT;

/* The right and bottom edges lie just outside the area, so width is right - left and height is
   bottom - top: {10, 20, 110, 70} covers 100 by 50 pixels. */
typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *LPMSG;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);

typedef struct tagWNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
} WNDCLASSW, WNDCLASS;
typedef WORD ATOM;

/* Size and position stand in the reverse of CreateWindowExW's argument order: cy, cx, y, x. Access
   them by name. The structure reaches the window procedure through lParam of WM_NCCREATE and
   WM_CREATE, with the caller's last argument in lpCreateParams. */
typedef struct tagCREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;

/* The day of the week stands between month and day, so a positional initialiser must include it.
   Months count from 1, weekdays from 0 for Sunday. */
typedef struct _SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
} SYSTEMTIME, *LPSYSTEMTIME;

typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME;

/* This is the Windows CE layout: it has dwOID and lacks the desktop's short alternate name, so
   code shared with desktop headers must keep off both. cFileName holds the bare name; the caller
   joins it to the searched directory before opening the file. */
typedef struct _WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwOID;
  WCHAR cFileName[MAX_PATH];
} WIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW;

typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;

/* Set lStructSize and zero the unused members before the call. lpstrFilter is a list of
   description and pattern pairs closed by an extra null, and lpstrFile is both input and output,
   so its first unit must be null when no name is proposed. nMaxFile counts units, not bytes. The
   offsets index lpstrFile: for \dir\a.wav, nFileOffset is 5 and nFileExtension is 7. */
typedef struct tagOFNW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPVOID lpfnHook;
  LPCWSTR lpTemplateName;
} OPENFILENAMEW, *LPOPENFILENAMEW;

/* A WH_KEYBOARD_LL procedure gets the address of this structure in lParam, while wParam holds the
   key message. The data belongs to the caller of the hook, so copy what is needed after the
   procedure returns. */
typedef struct tagKBDLLHOOKSTRUCT {
  DWORD vkCode;
  DWORD scanCode;
  DWORD flags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
} KBDLLHOOKSTRUCT, *PKBDLLHOOKSTRUCT;

/* Includes the terminator, which leaves 31 units for a face name. */
#define LF_FACESIZE 32
typedef struct tagLOGFONTW {
  /* The sign matters: a negative height asks for the character height, a positive one for the cell
     height, which includes internal leading. Zero asks for a default size. */
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *LPLOGFONTW;
typedef LOGFONTW LOGFONT;

/* BeginPaint fills it and EndPaint needs the same contents back, so it must live unchanged through
   the whole paint step. */
typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

/* ---- error codes ------------------------------------------------------ */

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
/* Set by both code page conversions when the result exceeds a nonzero output size. They test the
   size before copying, so the caller's buffer is left untouched. */
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_BAD_FORMAT 11L
#define ERROR_HOOK_NEEDS_HMOD 1428L
#define ERROR_HOOK_NOT_INSTALLED 1431L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_INVALID_HOOK_HANDLE 1404L

/* ---- kernel, files -------------------------------------------------- */

#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
/* Has all bits set, so compare with it before testing a single attribute. Otherwise a failed
   lookup masked with FILE_ATTRIBUTE_DIRECTORY is nonzero and a missing path looks like a
   directory. */
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
/* The creation modes are numbers, not bits, and must not be combined: CREATE_NEW | CREATE_ALWAYS
   would equal OPEN_EXISTING. */
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

BOOL CloseHandle(HANDLE handle);
/* Read it right after the failing call, before cleanup such as CloseHandle, since other calls may
   overwrite the value. */
DWORD GetLastError(void);
void SetLastError(DWORD error);
/* An existing name still yields a valid handle; GetLastError then gives ERROR_ALREADY_EXISTS,
   which is how a second instance can be detected. Failure gives NULL, unlike CreateFileW and
   FindFirstFileW, which give INVALID_HANDLE_VALUE. */
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData);
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW findData);
/* Search handles are closed here, not with CloseHandle. */
BOOL FindClose(HANDLE find);
DWORD GetFileAttributesW(LPCWSTR fileName);
HANDLE CreateFileW(LPCWSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes,
                   DWORD creation, DWORD flags, HANDLE templateFile);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
/* Reaching the end of the file is a success with a read count of 0, so a loop must check the count
   as well as the result. */
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPVOID overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPVOID overlapped);
BOOL DeleteFileW(LPCWSTR fileName);
BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES attributes);
/* The command line is a writable buffer, so do not pass a literal. On success the caller owns both
   the process and the thread handle and closes each; closing them does not end the process. */
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation);
void Sleep(DWORD milliseconds);
/* The millisecond count wraps after about 49.7 days. Subtract as DWORD to get elapsed time: from
   0xFFFFFF00 to 0x00000100 gives 0x200, or 512 ms, whereas comparing the two values directly fails
   across the wrap. */
DWORD GetTickCount(void);
void GetLocalTime(LPSYSTEMTIME systemTime);

/* ---- registry --------------------------------------------------------- */

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
/* The cast through LONG makes the value negative before it is widened, so a 64-bit host gets
   0xFFFFFFFF80000001. Compare keys against these macros rather than against a plain 0x80000001. */
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))
typedef DWORD REGSAM;
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

/* The registry calls return their error code directly, with ERROR_SUCCESS being 0, so a plain
   truth test reads the outcome backwards. */
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result);
/* dataSize is in bytes, both ways: buffer size in, stored size out, so reset it before each call.
   The text "ab" with its terminator takes 6 bytes. Check the returned type, and terminate strings
   yourself, as stored data may lack the null. */
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize);
LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD dataSize);
LONG RegCloseKey(HKEY key);

/* ---- window manager ----------------------------------------------------- */

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
/* Repeats for as long as part of the window is invalid. BeginPaint clears that state, so a handler
   that skips it without calling DefWindowProcW is called again and again. */
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETFONT 0x0030
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_INITDIALOG 0x0110
/* LOWORD(wParam) is the control or menu id and HIWORD(wParam) the notification code, such as
   LBN_DBLCLK; lParam is the control's window, or 0 for a menu. */
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_INITMENUPOPUP 0x0117
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
/* ce_only.h keeps this definition through its guard and counts its menu bar messages from it:
   SHCMBM_SETSUBMENU is 0x0400 + 400, or 0x0590. */
#define WM_USER 0x0400
#define WM_APP 0x8000

#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

#define MK_LBUTTON 0x0001

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
/* Equals WS_BORDER | WS_DLGFRAME, so a window with just a border also gives a nonzero result when
   masked with it. Compare the masked value with WS_CAPTION itself. */
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008

#define CW_USEDEFAULT ((int)0x80000000)

#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWL_ID (-12)

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SW_SHOWNA 8

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13

/* Message boxes. */
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_SETFOREGROUND 0x00010000L
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDYES 6
#define IDNO 7

/* Menus. */
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
/* MF_ENABLED, MF_UNCHECKED and MF_BYCOMMAND are 0 and cannot be found with a bit test; check that
   the opposite flag is absent. */
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_POPUP 0x00000010L
#define MF_SEPARATOR 0x00000800L

/* Controls: list box and static. */
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
/* The message carries no buffer size. Ask LB_GETTEXTLEN first and provide one more unit for the
   terminator. */
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_GETTOPINDEX 0x018E
#define LB_SETTOPINDEX 0x0197
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
/* Arrives in a 16-bit half of wParam, where HIWORD yields 65534; cast to SHORT before comparing
   with -2. */
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L

/* Virtual keys. */
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28

/* Hooks and synthesised key events. */
#define WH_KEYBOARD_LL 20
#define HC_ACTION 0
#define KEYEVENTF_EXTENDEDKEY 0x0001
#define KEYEVENTF_KEYUP 0x0002
#define KEYEVENTF_SILENT 0x0004

ATOM RegisterClassW(const WNDCLASSW* windowClass);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
#define CreateWindowW(c, n, s, x, y, w, h, p, m, i, a) CreateWindowExW(0, c, n, s, x, y, w, h, p, m, i, a)
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/* A procedure obtained from SetWindowLongW when subclassing is to be called through this function,
   not directly, as the value may be a handle rather than a real address. */
LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/* The platform is 32-bit, where a window procedure fits the LONG these
 * take; here they carry pointer-sized values so the same calls work. */
LONG_PTR SetWindowLongW(HWND window, int index, LONG_PTR newLong);
LONG_PTR GetWindowLongW(HWND window, int index);
/* The pointer-sized names of the same calls, which 64-bit desktop headers
 * require for window procedures; here they are the calls above. */
#define GWLP_WNDPROC GWL_WNDPROC
#define SetWindowLongPtrW SetWindowLongW
#define GetWindowLongPtrW GetWindowLongW
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow(void);
HWND GetActiveWindow(void);
HWND SetFocus(HWND window);
HWND GetFocus(void);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL ShowWindow(HWND window, int showCommand);
BOOL UpdateWindow(HWND window);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowTextW(HWND window, LPCWSTR text);
int GetWindowTextW(HWND window, LPWSTR text, int maxCount);
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL GetClientRect(HWND window, LPRECT rect);
HWND GetParent(HWND window);
HWND GetDlgItem(HWND dialog, int id);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
/* Gives 0 for WM_QUIT but -1 on failure, so a loop should continue while the result is greater
   than 0. */
BOOL GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc);
BOOL KillTimer(HWND window, UINT_PTR id);
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
int GetSystemMetrics(int index);
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR cursorName);
HICON LoadIconW(HINSTANCE instance, LPCWSTR iconName);
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);
DWORD CheckMenuItem(HMENU menu, UINT id, UINT check);
BOOL EnableMenuItem(HMENU menu, UINT id, UINT enable);
HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
/* One call makes one transition: a full key press is a call without KEYEVENTF_KEYUP followed by
   one with it. Leaving out the second leaves the key down. */
void keybd_event(BYTE virtualKey, BYTE scanCode, DWORD flags, ULONG_PTR extraInfo);

/* ---- graphics --------------------------------------------------------- */

#define CLR_INVALID 0xFFFFFFFFu
#define TRANSPARENT 1
#define OPAQUE 2
#define DT_LEFT 0x00000000
#define DT_TOP 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_SINGLELINE 0x00000020
#define DT_NOCLIP 0x00000100
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1
#define SHIFTJIS_CHARSET 128
#define FIXED_PITCH 1

HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
HGDIOBJ GetStockObject(int object);
HBRUSH CreateSolidBrush(COLORREF color);
HPEN CreatePen(int style, int width, COLORREF color);
/* Returns the object that was selected before. Put it back before deleting the new one, because an
   object still selected into a device context must not be deleted. */
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
HFONT CreateFontIndirectW(const LOGFONTW* font);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);
int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);
#define PS_SOLID 0

/* ---- sound ------------------------------------------------------------ */

#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_FILENAME 0x00020000L
BOOL PlaySoundW(LPCWSTR sound, HMODULE module, DWORD flags);

/* ---- common file dialog ------------------------------------------------- */

#define OFN_READONLY 0x00000001
#define OFN_HIDEREADONLY 0x00000004
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
/* FALSE covers both cancelling and failure. CommDlgExtendedError tells them apart: it gives 0 when
   the user cancelled. */
BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
DWORD CommDlgExtendedError(void);
#define CDERR_STRUCTSIZE 0x0001
#define FNERR_BUFFERTOOSMALL 0x3003

/* ---- code pages --------------------------------------------------------- */

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
/* A count of -1 includes the terminator; 0 is refused, so an empty string is passed with -1. An
   output size of 0 asks for the needed length. With an explicit count no terminator is added. In
   code page 932 the bytes 41 81 20 give three units: A, U+30FB and a space, because 0x20 cannot be
   a trail byte. MB_ERR_INVALID_CHARS makes such input fail, even when asking for the length. */
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteCount, LPWSTR wideChar,
                        int wideCharCount);
/* Follows the same size rules, but ignores the flags. UTF-8 fails if either default-character
   argument is given. For code page 932, usedDefaultChar is written before the size check, so it is
   valid on a length query too. The letter A followed by a surrogate pair, count 3, gives the two
   bytes "A?". */
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideChar, int wideCharCount, LPSTR multiByte,
                        int multiByteCount, LPCSTR defaultChar, BOOL* usedDefaultChar);
/* True when the byte starts a double-byte character of the system default
 * code page. */
BOOL IsDBCSLeadByte(BYTE testChar);

/* ---- wide-character C runtime for WCHAR --------------------------------- */
/* These overload the C library's wchar_t functions for the 16-bit WCHAR of
 * the platform; a call with WCHAR text picks these. Streams are the C
 * library's FILE, opened on the device's storage by _wfopen. */

int wsprintfW(LPWSTR buffer, LPCWSTR format, ...);
size_t wcslen(const WCHAR* text);
WCHAR* wcscpy(WCHAR* dest, const WCHAR* source);
/* Writes no terminator when the source has count or more units, so the caller must set the last
   unit itself. */
WCHAR* wcsncpy(WCHAR* dest, const WCHAR* source, size_t count);
WCHAR* wcscat(WCHAR* dest, const WCHAR* source);
int wcscmp(const WCHAR* a, const WCHAR* b);
int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count);
int _wcsicmp(const WCHAR* a, const WCHAR* b);
WCHAR* wcschr(WCHAR* text, WCHAR ch);
const WCHAR* wcschr(const WCHAR* text, WCHAR ch);
WCHAR* wcsrchr(WCHAR* text, WCHAR ch);
const WCHAR* wcsrchr(const WCHAR* text, WCHAR ch);
WCHAR* wcsstr(WCHAR* text, const WCHAR* find);
const WCHAR* wcsstr(const WCHAR* text, const WCHAR* find);
/* The platform's two-argument tokeniser; it keeps its position in one
 * hidden pointer per thread, as the platform's does. */
WCHAR* wcstok(WCHAR* text, const WCHAR* delimiters);
long _wtol(const WCHAR* text);
int _wtoi(const WCHAR* text);
FILE* _wfopen(const WCHAR* fileName, const WCHAR* mode);
/* The count includes the terminator, and a line break that fits is kept in the buffer. A longer
   line comes in pieces, so a missing line break can mean that more of it follows. */
WCHAR* fgetws(WCHAR* buffer, int count, FILE* stream);
int fputws(const WCHAR* text, FILE* stream);
int fwprintf(FILE* stream, const WCHAR* format, ...);

/* The entry point every GUI program of the platform provides. */
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);

#endif
