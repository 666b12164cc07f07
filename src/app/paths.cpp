// paths.cpp - the tool's own folder and bounded text copies.
#include "app/paths.h"

int findExeFolder(LPWSTR folder, int folderUnits) {
  WCHAR module[MAX_PATH];
  folder[0] = 0;
  DWORD length = GetModuleFileNameW(NULL, module, MAX_PATH);
  // A name that filled the whole buffer may have been cut.
  if (length == 0 || length >= MAX_PATH) return 0;
  module[length] = 0;
  WCHAR* slash = wcsrchr(module, TEXT('\\'));
  if (!slash) return 0;
  *slash = 0;
  if ((int)wcslen(module) >= folderUnits) return 0;
  wcscpy(folder, module);
  return 1;
}

int joinFolderFile(LPWSTR out, int outUnits, LPCWSTR folder, LPCWSTR file) {
  out[0] = 0;
  if ((int)(wcslen(folder) + 1 + wcslen(file)) >= outUnits) return 0;
  wsprintfW(out, TEXT("%s\\%s"), folder, file);
  return 1;
}

void copyText(LPWSTR dest, int destUnits, LPCWSTR text) {
  if (destUnits <= 0) return;
  int i = 0;
  for (; i < destUnits - 1 && text[i]; ++i) dest[i] = text[i];
  dest[i] = 0;
}
