#pragma once

// Every public header of morvane_util.

#include "sys/sys_alloc.h"
#include "sys/sys_byteorder.h"
#include "sys/sys_print.h"
#include "sys/sys_unicode.h"
#include "util/base/util_charutil.h"
#include "util/base/util_config.h"
#include "util/base/util_rawstrutil.h"
#include "util/base/util_seq.h"
#include "util/base/util_str.h"
#include "util/base/util_strbuf.h"
#include "util/base/util_strlit.h"
#include "util/base/util_strnum.h"
#include "util/base/util_strrevise.h"
#include "util/base/util_strutil.h"
#include "util/base/util_unicodestr.h"
#include "util/cont/util_ownarray.h"
