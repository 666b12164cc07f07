/*
 * byte_read.h - the tool's byte reads and seeks as the platform's C library
 * does them: a byte read is an inline step over the stream's buffer, and a
 * seek back inside that buffer keeps it. The device's streams are ordinary
 * C library streams and the device runs its programs on one thread, so a
 * byte read need not take the stream's lock. Included ahead of every source
 * of the tool (by the build, never by the tool itself).
 */
#ifndef VTALARM_WINAPI_BYTE_READ_H
#define VTALARM_WINAPI_BYTE_READ_H

#include <stdio.h>
#ifdef __cplusplus
/* First, so that its taking back of the C library's macros comes before. */
#include <cstdio>
#endif

#include "stream_seek.h"

#define fgetc(stream) getc_unlocked(stream)
#define fseek(stream, offset, origin) deviceStreamSeek(stream, offset, origin)

#endif
