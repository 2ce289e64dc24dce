#include "file_choice/dropped_files.h"

#include <algorithm>

#include "file_choice/common_dialog.h"
#include "system/file_io.h"

namespace {

// The open dialog, answered by the drop instead of the user: from its answer on, dropped files
// take the road chosen ones take, its checks and the move of the current directory included.
class DroppedFiles : public CommonDialog {
public:
    explicit DroppedFiles(const std::vector<std::string>& paths) : paths_(paths) {}

protected:
    std::optional<std::vector<std::string>> choose(const Request& /*request*/) override {
        return paths_;
    }

private:
    const std::vector<std::string>& paths_;
};

}  // namespace

InputChoice droppedChoice(const std::vector<std::string>& paths) {
    DroppedFiles dropped(paths);
    return chooseInputFiles(dropped);
}

std::optional<std::string> firstNonFile(const std::vector<std::string>& paths) {
    const auto found = std::find_if(paths.begin(), paths.end(), [](const std::string& path) {
        return file_io::kindAt(path) != file_io::FileKind::Regular;
    });
    return found != paths.end() ? std::optional(*found) : std::nullopt;
}
