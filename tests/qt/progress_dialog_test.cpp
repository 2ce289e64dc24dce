/*
 * Runs GenerateOutput over six small report files with a QtProgressDialog driven by a scripted
 * clock. It checks when the dialog appears, what it shows, and how cancel and close end the run.
 * It also checks that the dialog is hidden before any message and destroyed when the run ends.
 * Each clock reading calls onTick with its count, so a test can act at a chosen point in the run.
 * The ScriptedMessages watch records, for each message, whether the dialog was visible and what
 * its label said.
 */
#include "qt/progress_dialog.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include "generation/output_run.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;

// What the user saw of the progress dialog when each message came.
struct Sighting {
    std::string message;
    bool dialogShown;
    std::string label;
};

class QtProgressDialogTest : public testing::Test {
protected:
    void SetUp() override {
        window.show();
        // Files are named JOB1.TXT to JOB6.TXT, and file i reports time i. That is why rows(n)
        // expects "JOBi.TXT,i" for the first n files.
        for (int i = 1; i <= 6; ++i) {
            names.push_back("JOB" + std::to_string(i) + ".TXT");
            test::writeFile(dir.file(names.back()), "Time of report=" + std::to_string(i) + "\r\n");
        }
    }
    // Each reading of the clock is `step` later than the one before; `onTick` runs on each.
    QtProgressDialog::Clock steppingClock(std::chrono::milliseconds step) {
        // ticks is raised before onTick runs, so the first reading is tick 1. now starts at the
        // clock's epoch. With a 400 ms step, readings are 400, 800, 1200 ms and so on.
        return [this, step] {
            ++ticks;
            if (onTick) {
                onTick(ticks);
            }
            now += step;
            return now;
        };
    }
    std::vector<Sighting> run(const QtProgressDialog::Clock& clock, std::deque<Answer> answers = {},
                              const std::string& output = {}) {
        test::ScriptedMessages boxes(std::move(answers));
        std::vector<Sighting> seen;
        // This runs at each message, before it is answered. It finds the dialog among the window's
        // children, so the test sees what the user saw when the message came.
        boxes.watch = [&](const Message& message) {
            const auto* dialog = window.findChild<QProgressDialog*>();
            const auto* label = dialog != nullptr ? dialog->findChild<QLabel*>() : nullptr;
            seen.push_back({message.text, dialog != nullptr && dialog->isVisible(),
                            label != nullptr ? label->text().toStdString() : ""});
        };
        {
            // The inner scope destroys the dialog before the check below, which requires that no
            // QProgressDialog child is left.
            QtProgressDialog progress(&window, clock);
            GenerateOutput(names, dir.folder(), output.empty() ? dir.file("out.csv") : output,
                           FileSystemObject(), boxes, progress);
        }
        EXPECT_EQ(window.findChild<QProgressDialog*>(), nullptr) << "the dialog outlived the run";
        return seen;
    }
    std::string rows(int count) const {
        std::string made;
        // Each row is the file name and its report time, ended by CR LF.
        for (int i = 1; i <= count; ++i) {
            made += "JOB" + std::to_string(i) + ".TXT," + std::to_string(i) + "\r\n";
        }
        return made;
    }

    test::TempDir dir;
    QWidget window;
    std::vector<std::string> names;
    // This is default-constructed, so it starts at the steady clock's epoch.
    std::chrono::steady_clock::time_point now;
    int ticks = 0;
    std::function<void(int)> onTick;
};

TEST_F(QtProgressDialogTest, AQuickRunNeverShowsIt) {
    const auto seen = run(steppingClock(100ms));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].dialogShown);
    EXPECT_EQ(test::readFile(dir.file("out.csv")), rows(6));
}

// 100 ms a file: the dialog never shows, but what the program has queued (a repaint, a screen
// reader's question) is taken between files.
TEST_F(QtProgressDialogTest, BeforeItShowsTheProgramsEventsAreTakenBetweenFiles) {
    bool taken = false;
    bool takenBeforeTheNextFile = false;
    onTick = [&](int tick) {
        if (tick == 2) {
            // A zero-delay timer runs only when the event loop is entered. Seeing it done by tick
            // 4 shows that events were processed between files.
            QTimer::singleShot(0, &window, [&] { taken = true; });
        } else if (tick == 4) {
            takenBeforeTheNextFile = taken;
            EXPECT_EQ(window.findChild<QProgressDialog*>(), nullptr);
        }
    };
    const auto seen = run(steppingClock(100ms));
    EXPECT_TRUE(takenBeforeTheNextFile);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].dialogShown);
}

// The clock is read once as the run starts and once a file: 400 ms a reading passes the second
// before the third file.
TEST_F(QtProgressDialogTest, ALongRunShowsItAndCancelEndsTheRunKeepingEarlierRows) {
    QString label;
    onTick = [&](int tick) {
        if (tick == 5) {  // before the fourth file
            auto* dialog = window.findChild<QProgressDialog*>();
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
            EXPECT_EQ(dialog->findChild<QLabel*>()->textFormat(), Qt::PlainText);
            label = dialog->findChild<QLabel*>()->text();
            // Clicking the dialog's only push button is its cancel.
            dialog->findChild<QPushButton*>()->click();
        }
    };
    const auto seen = run(steppingClock(400ms));
    // rows(3): three files are written before the cancel takes effect.
    EXPECT_EQ(label.toStdString(), "2 of 6 files\n" + dir.file("JOB3.TXT"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, "Import terminated without completing.");
    EXPECT_FALSE(seen[0].dialogShown) << "the dialog stayed behind the summary";
    EXPECT_EQ(test::readFile(dir.file("out.csv")), rows(3));
}

// The clock reads 0 at the start, 1000 ms at the first file (the dialog appears), then 20 ms more
// a file: a screen reader finds it among the program's windows by the next file, 20 ms on.
TEST_F(QtProgressDialogTest, AScreenReaderSeesItAsSoonAsItAppears) {
    bool seen = false;
    onTick = [&](int tick) {
        // The readings are 0 ms at tick 1, 1000 ms at tick 2 and 1020 ms at tick 3, so this is the
        // first reading after the dialog appears.
        if (tick == 3) {
            auto* dialog = window.findChild<QProgressDialog*>();
            ASSERT_NE(dialog, nullptr);
            QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
            ASSERT_NE(application, nullptr);
            // This searches only the application's direct accessible children, which are its
            // top-level windows.
            for (int i = 0; i < application->childCount(); ++i) {
                QAccessibleInterface* child = application->child(i);
                if (child != nullptr && child->object() == dialog) {
                    EXPECT_EQ(child->role(), QAccessible::Dialog);
                    EXPECT_FALSE(child->state().invisible);
                    EXPECT_EQ(child->text(QAccessible::Name).toStdString(),
                              "Quillet: generating the output file");
                    seen = true;
                }
            }
        }
    };
    const auto clock = [this] {
        ++ticks;
        if (onTick) {
            onTick(ticks);
        }
        now = std::chrono::steady_clock::time_point() +
              (ticks == 1 ? 0ms : 1000ms + 20ms * (ticks - 2));
        return now;
    };
    run(clock);
    EXPECT_TRUE(seen) << "the dialog is not among the program's accessible windows";
}

TEST_F(QtProgressDialogTest, ClosingItIsCancel) {
    onTick = [&](int tick) {
        // This is one reading later than the cancel test's tick 5, so one more file is done:
        // rows(4) instead of rows(3).
        if (tick == 6) {
            window.findChild<QProgressDialog*>()->close();
        }
    };
    const auto seen = run(steppingClock(400ms));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, "Import terminated without completing.");
    EXPECT_EQ(test::readFile(dir.file("out.csv")), rows(4));
}

TEST_F(QtProgressDialogTest, ARunAnsweredNoOrFailingClosesIt) {
    // This breaks JOB5 so that the run asks a question there. The scripted No ends the run and
    // leaves the file's name alone as its row.
    test::writeFile(dir.file("JOB5.TXT"), "not a report\r\n");
    auto seen = run(steppingClock(400ms), {Answer::No});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].dialogShown) << "the question comes over the dialog";
    // The label names the file being asked about, after four files are done.
    EXPECT_EQ(seen[0].label, "4 of 6 files\n" + dir.file("JOB5.TXT"));
    EXPECT_FALSE(seen[1].dialogShown) << "the dialog stayed behind the summary";
    EXPECT_EQ(test::readFile(dir.file("out.csv")), rows(4) + "JOB5.TXT\r\n");

    test::writeFile(dir.file("JOB5.TXT"), "Time of report=5\r\n");
    // Every write to /dev/full fails, so this run ends with a failure report instead of a
    // question.
    seen = run(steppingClock(400ms), {}, "/dev/full");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].message.ends_with("Error number = 61")) << seen[0].message;
    EXPECT_FALSE(seen[0].dialogShown) << "the dialog stayed behind the report";
}

}  // namespace
