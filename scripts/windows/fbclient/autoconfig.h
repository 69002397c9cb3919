// Firebird's configuration for MinGW-w64 (x86_64): the one its Windows build uses with MSVC,
// which tells the 64-bit target by a macro only MSVC defines. Firebird's own MinGW route
// would make this file by running its configure script for the target.
#ifndef ZORU_FB_AUTOCONFIG_H
#define ZORU_FB_AUTOCONFIG_H
#if !defined(_M_AMD64)
#define _M_AMD64 100
#define ZORU_FB_UNDEF_M_AMD64
#endif
#include "gen/autoconfig_msvc.h"
#ifdef ZORU_FB_UNDEF_M_AMD64
#undef _M_AMD64
#endif
// No zlib header is given: the client then offers no wire compression (it is off by default
// and it would load zlib1.dll only when asked).
#undef HAVE_ZLIB_H
#endif
