// lead_byte.cpp - IsDBCSLeadByte for the system default code page (code
// page 932): the first bytes of its double-byte characters.
#include <windows.h>

#include "wtext.h"

BOOL IsDBCSLeadByte(BYTE testChar) { return wtext::isCp932LeadByte(testChar) ? TRUE : FALSE; }
