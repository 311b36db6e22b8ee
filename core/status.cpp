#include "core/status.h"

namespace meshmill {

ShortLine StatusName;

}  // namespace meshmill
