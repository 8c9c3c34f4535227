#include "util/External404Pages.h"

namespace quarn {

External404PageMap& Scan404PageMap() {
    static External404PageMap map;
    return map;
}

void Clear404PageMap() { Scan404PageMap().clear(); }

} // namespace quarn
