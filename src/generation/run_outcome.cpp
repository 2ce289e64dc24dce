/*
 * Turns a run's outcome into the user's last message. failedWith packs a Failure's number and text
 * into a Failed outcome; endingMessageOf maps each End to its message, and for a failure rebuilds
 * the Failure from those two fields to report it.
 */
#include "generation/run_outcome.h"

RunOutcome failedWith(const Failure& failure) {
    return {.end = RunOutcome::End::Failed,
            .failureNumber = failure.number(),
            .failureText = failure.description()};
}

std::optional<Message> endingMessageOf(const RunOutcome& outcome) {
    using End = RunOutcome::End;
    switch (outcome.end) {
        case End::Completed:
            return messages::importCompleted(outcome.files);
        case End::Skipped:
            return messages::importErrors(outcome.files);
        case End::Stopped:
            return messages::importTerminated();
        case End::InputMissing:
            return messages::inputFileMissing(outcome.path);
        case End::OutputIsInput:
            return messages::outputIsInput(outcome.path);
        case End::NoInputFiles:
            return messages::noInputFiles();
        case End::NoOutputFile:
            return messages::noOutputFile();
        case End::Failed:
            break;
    }
    // Reached only for End::Failed, since every other case returns from the switch.
    if (outcome.failureNumber == failure_number::kCancelled) {
        return std::nullopt;  // the user asked for it: nothing to tell
    }
    return messages::failureReport(Failure(outcome.failureNumber, outcome.failureText));
}
