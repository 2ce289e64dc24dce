#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

// The message vocabulary every part of Quillet speaks: what a message box shows, what the user
// answers, and the one failure type that ends a click handler.

enum class Buttons { Ok, YesNo };
enum class Icon { None, Critical };
enum class Answer { Ok, Yes, No };

struct Message {
    std::string text;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    std::string title;

    bool operator==(const Message&) const = default;
};

/// Shows messages modally; the window hands the real message box in, tests a scripted one.
class MessageService {
public:
    virtual ~MessageService() = default;
    /// Returns Yes or No for a Yes/No message, Ok otherwise, once the user has closed the box.
    virtual Answer ShowMessage(const Message& message) = 0;
};

/// A failure raised by the platform layers or a counter; it ends the handler it happens in.
class Failure : public std::runtime_error {
public:
    Failure(std::int32_t number, const std::string& description)
        : std::runtime_error(description), number_(number) {}
    std::int32_t number() const { return number_; }
    std::string description() const { return what(); }

private:
    std::int32_t number_;
};

/// Failure numbers of our own layers, kept stable so that reports can be compared over time.
namespace failure_number {
inline constexpr std::int32_t kOverflow = 6;
inline constexpr std::int32_t kOutOfMemory = 7;
inline constexpr std::int32_t kInternalError = 51;
inline constexpr std::int32_t kFileNotFound = 53;
inline constexpr std::int32_t kDeviceIo = 57;
inline constexpr std::int32_t kDiskFull = 61;
inline constexpr std::int32_t kPermissionDenied = 70;
inline constexpr std::int32_t kPathFileAccess = 75;
inline constexpr std::int32_t kPathNotFound = 76;
inline constexpr std::int32_t kChoiceTooLong = 20476;
inline constexpr std::int32_t kInvalidFileName = 20477;
inline constexpr std::int32_t kCancelled = 32755;
}  // namespace failure_number

// The texts of every message Quillet shows.
namespace messages {
Message noInputFiles();
Message noOutputFile();
Message inputFileMissing(const std::string& path);
Message outputIsInput(const std::string& outputName);
Message invalidDataFormat(const std::string& path, int line);
Message importTerminated();
Message importCompleted(int processed);
Message importErrors(int failed);
Message droppedNotAFile(const std::string& item);
Message droppedSeveralOutputs(int count);
Message failureReport(const Failure& failure);
}  // namespace messages

/// One failure that tells of two: the first's number, and both descriptions, one a line.
Failure bothFailures(const Failure& first, const Failure& then);

/// The failure that the exception in flight stands for; only inside a catch.
Failure currentFailure();

/// Shows the failure's report, or nothing when the user cancelled a dialog.
void ReportFailure(MessageService& service, const Failure& failure);

/// The frame of a click handler: runs body, and ends any failure inside it with ReportFailure.
/// Nothing escapes, so a handler never unwinds into the GUI toolkit's event loop.
void runHandler(MessageService& service, const std::function<void()>& body);
