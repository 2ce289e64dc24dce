#include "text_files/read_ahead.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

using namespace file_io;

namespace {

// Room past the size the file had when it was opened, so that a file that grew since is still
// read in one call; more than the reader's slack for a short field's copy.
constexpr std::size_t kSlack = 4096;

}  // namespace

ReadAhead::ReadAhead(const std::vector<std::string>& names, std::string folder,
                     std::size_t filesAhead, Start start)
    : names_(names), folder_(std::move(folder)), slots_(names.size() > 1 ? filesAhead : 0) {
    if (start == Start::Now) {
        startWorkers();
    }
}

void ReadAhead::startWorkers() {
    // The files past the run's own: from the first one's turn, or from where the run is now.
    const std::size_t left = names_.size() - std::max<std::size_t>(next_, 1);
    const std::size_t workers = std::min({kWorkers, slots_.size(), left});
    try {
        workers_.reserve(workers);
        for (std::size_t i = 0; i < workers; ++i) {
            workers_.emplace_back([this](const std::stop_token& stop) { work(stop); });
        }
    } catch (const std::system_error&) {
        // No more threads for this process: the run goes on with those that started, or alone.
    }
}

void ReadAhead::openedAtTurn(std::chrono::steady_clock::duration took) {
    if (!workers_.empty() || slots_.empty()) {
        return;
    }
    slowOpens_ = took >= kSlowOpen ? slowOpens_ + 1 : 0;
    if (slowOpens_ == kSlowOpensToStart) {
        startWorkers();
    }
}

ReadAhead::~ReadAhead() {
    for (auto& worker : workers_) {
        worker.request_stop();
    }
    workers_.clear();  // joined here, before the slots and their files go
}

std::optional<AheadFile> ReadAhead::take(std::size_t index, const std::string& path) {
    std::optional<AheadFile> file;
    {
        std::unique_lock lock(mutex_);
        if (slots_.empty() || index >= next_) {
            next_ = std::max(next_, index + 1);  // the run opens this one itself
        } else {
            Slot& slot = slotOf(index);
            settled_.wait(lock, [&] { return slot.state != State::Working; });
            file = std::exchange(slot.file, std::nullopt);
            slot.state = State::Free;
            if (file) {
                held_ -= file->bytes.capacity;
            }
        }
        turn_ = index + 1;
    }
    turned_.notify_one();
    if (!file) {
        return std::nullopt;
    }
    // Whatever happened to the path since, the run sees it as it is now.
    const auto now = statusAt(path);
    if (!now || now->kind != FileKind::Regular || now->identity != file->status.identity ||
        now->size != file->status.size) {
        return std::nullopt;
    }
    return file;
}

void ReadAhead::work(const std::stop_token& stop) {
    std::string path;
    while (const auto index = claim(stop)) {
        path.assign(folder_).append(names_[*index]);
        std::optional<AheadFile> file;
        try {
            file = open(path);
        } catch (...) {
            file.reset();  // out of memory here is met again, and told, at the file's turn
        }
        settle(*index, std::move(file));
    }
}

std::optional<std::size_t> ReadAhead::claim(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    const bool claimed = turned_.wait(lock, stop, [this] { return claimable(); });
    if (!claimed || stop.stop_requested()) {
        return std::nullopt;
    }
    Slot& slot = slotOf(next_);
    slot.state = State::Working;
    slot.index = next_;
    return next_++;
}

bool ReadAhead::claimable() {
    return next_ < names_.size() && next_ < turn_ + slots_.size() &&
           slotOf(next_).state == State::Free;
}

// cppcheck-suppress unusedFunction ; the tests call it, to know what was read ahead
void ReadAhead::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    settled_.wait(lock, [this] {
        return workers_.empty() ||
               (!claimable() && std::none_of(slots_.begin(), slots_.end(), [](const Slot& slot) {
                   return slot.state == State::Working;
               }));
    });
}

void ReadAhead::settle(std::size_t index, std::optional<AheadFile> file) {
    {
        const std::lock_guard lock(mutex_);
        Slot& slot = slotOf(index);
        slot.state = file ? State::Ready : State::Left;
        slot.file = std::move(file);
    }
    settled_.notify_one();
}

bool ReadAhead::reserve(std::size_t bytes) {
    const std::lock_guard lock(mutex_);
    if (held_ + bytes > kHeldAtMost) {
        return false;
    }
    held_ += bytes;
    return true;
}

void ReadAhead::release(std::size_t bytes) {
    const std::lock_guard lock(mutex_);
    held_ -= bytes;
}

// Opens a regular file and reads it whole when it may be held; nothing when anything is amiss,
// so that the run meets it at its turn as it would alone. What is not a regular file is never
// opened here: a FIFO's writer would see a reader come and go.
std::optional<AheadFile> ReadAhead::open(const std::string& path) {
    if (kindAt(path) != FileKind::Regular) {
        return std::nullopt;
    }
    AheadFile file{openForReading(path), {}, {}};
    const auto status = file.handle.get() >= 0 ? statusOf(file.handle) : std::nullopt;
    if (!status || status->kind != FileKind::Regular) {
        return std::nullopt;
    }
    file.status = *status;
    if (status->size == 0) {
        return file;
    }
    if (status->size > kFileAtMost) {
        // Its first bytes come in while the files before it are converted.
        readSoon(file.handle, std::min(status->size, kReadSoonAtMost));
        return file;
    }
    const auto size = static_cast<std::size_t>(status->size);
    const std::size_t capacity = size + kSlack;
    if (!reserve(capacity)) {
        return file;
    }
    try {
        file.bytes.data = allocate(capacity);
    } catch (...) {
        release(capacity);
        throw;
    }
    file.bytes.capacity = capacity;
    while (file.bytes.length < size) {
        const long long got = readSome(file.handle, file.bytes.data.get() + file.bytes.length,
                                       capacity - file.bytes.length);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            release(capacity);
            return std::nullopt;  // told at its turn, by the read that fails then
        }
        if (got == 0) {
            break;  // it shrank: the stream reads on from the handle and finds the end
        }
        file.bytes.length += static_cast<std::size_t>(got);
    }
    return file;
}
