// The foundation library's containers and streams in one include: records,
// strings, lists, arrays, bit vectors, their typed families and file streams.
#pragma once

#include "base/arr.h"
#include "base/families.h"
#include "base/fs.h"
#include "base/lst.h"
#include "base/object.h"
#include "base/str.h"
#include "base/vec.h"
