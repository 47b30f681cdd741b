/*
 * Defines the destructors of the two abstract sequence interfaces out of line.
 */
#include "util/snake/util_snk_seq.h"

mrv_CUtilSnkSeqRead::~mrv_CUtilSnkSeqRead() = default;

mrv_CUtilSnkSeqWrite::~mrv_CUtilSnkSeqWrite() = default;
