/*
 * byte_read.h - the tool's byte reads as the platform's C library does
 * them: an inline step over the stream's buffer. The device's streams are
 * ordinary C library streams and the device runs its programs on one
 * thread, so a byte read need not take the stream's lock. Included ahead
 * of every source of the tool (by the build, never by the tool itself).
 */
#ifndef VTALARM_WINAPI_BYTE_READ_H
#define VTALARM_WINAPI_BYTE_READ_H

#include <stdio.h>
#ifdef __cplusplus
/* First, so that its taking back of the C library's macros comes before. */
#include <cstdio>
#endif

#define fgetc(stream) getc_unlocked(stream)

#endif
