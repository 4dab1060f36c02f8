// The MS-DOS build (bcc, 8086) has no C library: this stands in for <stdint.h>. int is
// 16 bits there, long 32.
#pragma once
typedef signed char int8_t;
typedef unsigned char uint8_t;
typedef short int16_t;
typedef unsigned short uint16_t;
typedef long int32_t;
typedef unsigned long uint32_t;
typedef unsigned uintptr_t;
