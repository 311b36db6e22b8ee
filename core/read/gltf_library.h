#pragma once
// tinygltf as the glTF reader builds it: without a file system of its own (every file is read
// through core/io, and only inside the model's folder), without image decoding or the reading of
// image files (images pass on by their paths), and without Draco (such meshes are refused by name:
// its decoding indexes buffer views and accessors unchecked while the JSON is read).
#define TINYGLTF_NO_FS
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>
