/*
 * Checks the exact Message each messages.h builder gives: text, buttons, icon and title.
 * ReportFailure must show nothing for a cancel and one box for any other Failure, and runHandler
 * must turn anything thrown, of any type, into exactly one report box with the right number.
 */
#include "messages/messages.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

TEST(MessagesTest, TextsButtonsIconsAndTitlesAreExact) {
    // Pairs of what a builder returns and the Message expected. -2147483647 - 1 is the lowest int,
    // written that way because 2147483648 does not fit in an int before negation; an empty
    // description still gets its CRLF before the number line.
    const std::vector<std::pair<Message, Message>> table = {
        {messages::noInputFiles(), {"No input files specified.", Buttons::Ok, Icon::None, "Error"}},
        {messages::noOutputFile(), {"No output file specified", Buttons::Ok, Icon::None, "Error"}},
        {messages::inputFileMissing("/s/J.TXT"),
         {"Input file:/s/J.TXT doesn't exist", Buttons::Ok, Icon::Critical, "Error"}},
        {messages::outputIsInput("out.txt"),
         {"Output file:out.txt is also an input file", Buttons::Ok, Icon::Critical, "Error"}},
        {messages::invalidDataFormat("/s/J.TXT", 1),
         {"Invalid data format in input file:/s/J.TXT, Line 1\r\n"
          "Do you wish to skip this file and continue?",
          Buttons::YesNo, Icon::None, "Error"}},
        {messages::importTerminated(),
         {"Import terminated without completing.", Buttons::Ok, Icon::None, "Dorvane"}},
        {messages::importCompleted(32767),
         {"Import completed successfully, file(s) processed = 32767", Buttons::Ok, Icon::None,
          "Dorvane"}},
        {messages::importErrors(2),
         {"Import completed, errors encountered in 2 file(s)", Buttons::Ok, Icon::None, "Dorvane"}},
        {messages::droppedNotAFile("/s/sub"),
         {"Dropped item:/s/sub is not a file. Drop files from one folder only.", Buttons::Ok,
          Icon::Critical, "Error"}},
        {messages::droppedSeveralOutputs(2),
         {"Output file: 2 items were dropped on it. Drop one file only.", Buttons::Ok,
          Icon::Critical, "Error"}},
        {messages::failureReport(Failure(-2147483647 - 1, "Broken")),
         {"Broken\r\nError number = -2147483648", Buttons::Ok, Icon::None, "Error"}},
        {messages::failureReport(Failure(53, "")),
         {"\r\nError number = 53", Buttons::Ok, Icon::None, "Error"}},
    };
    // Streaming the expected text names the failing row.
    for (const auto& [actual, expected] : table) {
        EXPECT_EQ(actual, expected) << expected.text;
    }
}

TEST(ReportFailureTest, ShowsTheReportOnceButNothingForACancel) {
    test::ScriptedMessages boxes;
    // A kCancelled failure shows no box at all.
    ReportFailure(boxes, Failure(failure_number::kCancelled, "Cancel was selected."));
    EXPECT_TRUE(boxes.shown.empty());

    // Any other number is shown once, as the description, CRLF and "Error number = " followed by
    // the number.
    ReportFailure(boxes, Failure(76, "Path not found"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Path not found\r\nError number = 76");
}

TEST(RunHandlerTest, EveryExceptionEndsInOneReport) {
    struct Case {
        const char* name;
        std::function<void()> body;
        std::string report;
    };
    // A Failure keeps its own number; bad_alloc becomes 7, a std::exception becomes 51 with its
    // what() after "Internal error: ", and anything else becomes 51 with no detail.
    const std::vector<Case> cases = {
        {"Failure", [] { throw Failure(61, "Disk full"); }, "Disk full\r\nError number = 61"},
        {"OutOfMemory", [] { throw std::bad_alloc(); }, "Out of memory\r\nError number = 7"},
        {"StandardException", [] { throw std::logic_error("odd"); },
         "Internal error: odd\r\nError number = 51"},
        {"AnythingElse", [] { throw 42; }, "Internal error\r\nError number = 51"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets fresh boxes so its count of one is not added to the last case's.
        test::ScriptedMessages boxes;
        runHandler(boxes, c.body);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, c.report);
    }
}

}  // namespace
