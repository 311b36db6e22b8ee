// tinygltf's code, compiled once with the settings of gltf_library.h. Its writing half (never
// called) uses file streams even without a file system of its own, so their header comes first.
#include <fstream>

#define TINYGLTF_IMPLEMENTATION
#include "core/read/gltf_library.h"
