#include <cerrno>

#include "standard_output.h"

// The run opens its output by name, and Windows gives standard output none that a second open
// reaches: no rows go there, and the run is refused before it starts.

std::optional<std::string> StandardOutput::refusal() {
    return std::string("-o - is not available on Windows: give an OUTPUT file");
}

StandardOutput::~StandardOutput() = default;

bool StandardOutput::start() {
    errno = ENOSYS;
    return false;
}

std::optional<std::string> StandardOutput::finish() {
    return std::nullopt;
}

void StandardOutput::copy() {}

bool StandardOutput::isAnInput(const std::string& /*folder*/,
                               const std::vector<std::string>& /*names*/) {
    return false;
}
