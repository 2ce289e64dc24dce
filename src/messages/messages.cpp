/*
 * Builds each message the program shows as a value of text, buttons, icon and title, and turns any
 * exception in flight into one Failure that a handler can report. runHandler is the frame: it runs
 * a body, maps whatever escapes through currentFailure, and shows it through ReportFailure, which
 * stays silent for a cancelled dialog.
 */
#include "messages/messages.h"

#include <new>

namespace {
// Joins lines in message texts; the Qt message box turns it into "\n" before showing.
const std::string kCrLf = "\r\n";
const std::string kError = "Error";
// Title of the three end-of-run summaries, where every other message takes kError.
const std::string kSummary = "Dorvane";
}  // namespace

namespace messages {

Message noInputFiles() {
    return {"No input files specified.", Buttons::Ok, Icon::None, kError};
}

Message noOutputFile() {
    return {"No output file specified", Buttons::Ok, Icon::None, kError};
}

Message inputFileMissing(const std::string& path) {
    // No space follows the colon: for the path C:\a.txt the text reads "Input file:C:\a.txt
    // doesn't exist".
    return {"Input file:" + path + " doesn't exist", Buttons::Ok, Icon::Critical, kError};
}

Message outputIsInput(const std::string& outputName) {
    return {"Output file:" + outputName + " is also an input file", Buttons::Ok, Icon::Critical,
            kError};
}

Message invalidDataFormat(const std::string& path, int line) {
    return {"Invalid data format in input file:" + path + ", Line " + std::to_string(line) + kCrLf +
                "Do you wish to skip this file and continue?",
            Buttons::YesNo, Icon::None, kError};
}

Message importTerminated() {
    return {"Import terminated without completing.", Buttons::Ok, Icon::None, kSummary};
}

Message importCompleted(int processed) {
    return {"Import completed successfully, file(s) processed = " + std::to_string(processed),
            Buttons::Ok, Icon::None, kSummary};
}

Message importErrors(int failed) {
    return {"Import completed, errors encountered in " + std::to_string(failed) + " file(s)",
            Buttons::Ok, Icon::None, kSummary};
}

Message droppedNotAFile(const std::string& item) {
    return {"Dropped item:" + item + " is not a file. Drop files from one folder only.",
            Buttons::Ok, Icon::Critical, kError};
}

Message droppedSeveralOutputs(int count) {
    return {
        "Output file: " + std::to_string(count) + " items were dropped on it. Drop one file only.",
        Buttons::Ok, Icon::Critical, kError};
}

Message failureReport(const Failure& failure) {
    return {failure.description() + kCrLf + "Error number = " + std::to_string(failure.number()),
            Buttons::Ok, Icon::None, kError};
}

}  // namespace messages

void ReportFailure(MessageService& service, const Failure& failure) {
    // The dialog throws this number on Cancel when CancelError is set, and that ends the handler
    // without a box.
    if (failure.number() == failure_number::kCancelled) {
        return;
    }
    service.ShowMessage(messages::failureReport(failure));
}

Failure bothFailures(const Failure& first, const Failure& then) {
    // The second failure's number is dropped: numbers 53 and then 57 give 53, with the two
    // descriptions on two lines.
    return {first.number(), first.description() + "\r\n" + then.description()};
}

Failure currentFailure() {
    try {
        // Rethrows the exception in flight so as to sort it by type; outside a catch there is
        // none, and a bare throw then calls std::terminate.
        throw;
    } catch (const Failure& failure) {
        // Failure derives from std::runtime_error, so it must be caught before std::exception,
        // which would relabel it as internal error 51.
        return failure;
    } catch (const std::bad_alloc&) {
        // Mapped to number 7 with a fixed text, which needs nothing built from what().
        return Failure(failure_number::kOutOfMemory, "Out of memory");
    } catch (const std::exception& e) {
        return Failure(failure_number::kInternalError, std::string("Internal error: ") + e.what());
    } catch (...) {
        return Failure(failure_number::kInternalError, "Internal error");
    }
}

void runHandler(MessageService& service, const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        // The inner try guards the report itself: building the text or ShowMessage may throw, and
        // nothing may leave runHandler.
        try {
            ReportFailure(service, currentFailure());
        } catch (...) {
            // A report that cannot be shown has nowhere left to go.
        }
    }
}
