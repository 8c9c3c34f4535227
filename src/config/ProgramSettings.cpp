#include "config/ProgramSettings.h"

namespace quarn {

ProcessWideSettings& TheProcessWideSettings() {
    static ProcessWideSettings settings;
    return settings;
}

} // namespace quarn
