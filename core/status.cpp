#include "core/status.h"

namespace meshmill {

thread_local ShortLine StatusName;

}  // namespace meshmill
