#pragma once
// The core's texts as the front ends need them: Windows-1252, the code page of every text inside
// the core, to and from UTF-8, and the pigment of a colour given as text (the batch tool's
// --color).

#include "core/io/codepage.h"
#include "core/write/colors.h"
