// The MS-DOS build (bcc, 8086) has no C library: this stands in for <stddef.h>.
#pragma once
typedef unsigned size_t;
typedef int ptrdiff_t;
#define NULL 0
#define offsetof(type, member) ((size_t) & ((type*)0)->member)
