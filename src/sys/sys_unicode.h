#pragma once

#include "sys/sys_config.h"

// UTF-8 and UTF-16 codecs, one code unit at a time, and whole-buffer
// conversions. The library's 8-bit text ("char") is UTF-8.
//
// Decoders: start with state 0 and feed one unit per call while the call
// returns true; when it returns false, result holds the code point. A
// malformed sequence (overlong form, encoded surrogate, value above
// U+10FFFF, lead byte F8..FF, stray continuation byte, sequence cut by a
// unit that does not continue it) ends with result -1, which
// mrv_SysUnicodeIsValidUnicodeChar rejects. The unit that breaks a sequence
// is consumed with it.
//
// Encoders: start with state 0 and call while the call returns true; each
// true call yields one unit. A code point that is not valid yields no unit.
//
// Array conversions return the number of target units the whole conversion
// needs and write at most cap of them; cap 0 with a null target measures
// only. Ill-formed input converts to U+FFFD per broken sequence.

MRV_SYS_API bool mrv_SysUnicodeParse8u(int& state, int& result, unsigned char unit);
MRV_SYS_API bool mrv_SysUnicodeExpand8u(int& state, unsigned char& unit, int codepoint);
MRV_SYS_API bool mrv_SysUnicodeParse16u(int& state, int& result, unsigned short unit);
MRV_SYS_API bool mrv_SysUnicodeExpand16u(int& state, unsigned short& unit, int codepoint);

MRV_SYS_API bool mrv_SysUnicodeParseChar(int& state, int& result, char unit);
MRV_SYS_API bool mrv_SysUnicodeExpandChar(int& state, char& unit, int codepoint);
// True when the unit starts a character (it is not a continuation byte).
MRV_SYS_API bool mrv_SysUnicodeIsFirstChar(char unit);

// 0 .. U+10FFFF without the surrogates U+D800 .. U+DFFF.
MRV_SYS_API bool mrv_SysUnicodeIsValidUnicodeChar(int ch);
// 0 .. 127.
MRV_SYS_API bool mrv_SysUnicodeIsValidAsciiChar(int ch);

MRV_SYS_API int mrv_SysUnicodeArray8uOfChar(int cap, unsigned char* dst, int cnt, const char* src);
MRV_SYS_API int mrv_SysUnicodeArray16uOfChar(int cap, unsigned short* dst, int cnt, const char* src);
MRV_SYS_API int mrv_SysUnicodeArrayCharOf8u(int cap, char* dst, int cnt, const unsigned char* src);
MRV_SYS_API int mrv_SysUnicodeArrayCharOf16u(int cap, char* dst, int cnt, const unsigned short* src);
