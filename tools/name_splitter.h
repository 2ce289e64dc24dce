#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "file_list.h"

namespace file_list {

/// The list as its messages name it.
inline std::string described(const std::string& path) {
    return path == "-" ? std::string("the list of files on standard input")
                       : "the list of files " + path;
}

/// A list's bytes as they come, cut into names at each end byte, within the run's limits.
class Splitter {
public:
    Splitter(char end, std::vector<std::string>& names) : end_(end), names_(names) {}

    /// Takes the next bytes; false once a limit is passed.
    bool take(std::string_view bytes) {
        for (std::size_t at = bytes.find(end_); at != std::string_view::npos;
             at = bytes.find(end_)) {
            name_.append(bytes.substr(0, at));
            bytes.remove_prefix(at + 1);
            if (!endName()) {
                return false;
            }
        }
        name_.append(bytes);
        return name_.size() <= kLongestName || tooLong();
    }
    /// At the list's end: the last name needs no end.
    bool finish() { return endName(); }
    const std::string& why() const { return why_; }

private:
    bool endName() {
        if (name_.size() > kLongestName) {
            return tooLong();
        }
        if (!name_.empty()) {
            if (names_.size() >= kMostNames) {
                why_ = "it names more than " + std::to_string(kMostNames) +
                       " files all told, the most a run takes";
                return false;
            }
            names_.push_back(std::move(name_));
            name_.clear();
        }
        return true;
    }
    bool tooLong() {
        why_ = "it holds a name longer than " + std::to_string(kLongestName) + " bytes" +
               (end_ == '\n' ? " (a list of NUL-separated names needs --null)" : "");
        return false;
    }

    char end_;
    std::vector<std::string>& names_;
    std::string name_;
    std::string why_;
};

}  // namespace file_list
