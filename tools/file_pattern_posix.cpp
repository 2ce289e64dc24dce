/*
 * The shell has already expanded wildcards, so each FILE names itself.
 */
#include "file_pattern.h"

std::vector<std::string> filesOf(const std::string& file) {
    return {file};
}
