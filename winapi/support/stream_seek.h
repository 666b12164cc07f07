/*
 * stream_seek.h - a seek of a stream the device's storage opened: one that
 * stays inside the bytes the C library's buffer holds moves the buffer's
 * read position and keeps the buffer, as the platform's C library does;
 * any other seek, and any seek of another stream, is the C library's fseek.
 * Same result and return value as fseek.
 */
#ifndef VTALARM_WINAPI_STREAM_SEEK_H
#define VTALARM_WINAPI_STREAM_SEEK_H

#include <stdio.h>

int deviceStreamSeek(FILE* stream, long offset, int origin);

#endif
