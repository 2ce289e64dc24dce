/*
 * Shows real QtMessageService boxes over a visible window and checks what the user would see.
 * show() arms a ModalDriver, then calls ShowMessage, which blocks until the box is answered.
 * Inside that wait, the driver's callback records the box's title, text, format, icon, buttons,
 * default button, modality, parent and cursor into a Seen. It then closes the box with a key. Each
 * test compares the Answer returned and the recorded fields with the expected plain-text box.
 */
#include "qt/message_box.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "gui_support.h"

namespace {

// The fields default to values that no real box is expected to produce. cursor stays BitmapCursor
// when no override cursor is set.
struct Seen {
    QString title, text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    bool modal = false;
    bool overWindow = false;
    Qt::CursorShape cursor = Qt::BitmapCursor;
};

class MessageBoxTest : public testing::Test {
protected:
    // Shows message in the real box, records it, and closes it with the given key.
    Answer show(const Message& message, Qt::Key key, Seen& seen) {
        // The callback captures seen by reference. This is sound because show does not return
        // until the box has closed, and the callback runs before that.
        driver.whenOpens([&, key](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // If this fails, it only leaves the lambda. The box stays open until the driver's
            // fallback timer closes it.
            ASSERT_NE(box, nullptr);
            seen = {box->windowTitle(),
                    box->text(),
                    box->textFormat(),
                    box->icon(),
                    box->standardButtons(),
                    box->standardButton(box->defaultButton()),
                    box->isModal(),
                    box->parentWidget() == &window,
                    QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                                   : Qt::BitmapCursor};
            // The key goes to the box itself. Return presses the default button, and Escape
            // answers only if the box has an escape button.
            QTest::keyClick(box, key);
        });
        return boxes.ShowMessage(message);
    }

    QWidget window;
    QtMessageService boxes;
    test::ModalDriver driver;

    void SetUp() override {
        // The box's parent must be this window for overWindow to be true. The window is shown so
        // the box opens over a visible window.
        boxes.setParentWidget(&window);
        window.show();
    }
};

TEST_F(MessageBoxTest, AQuestionHasYesAsItsDefaultAndShowsItsLines) {
    Seen seen;
    const Message question = messages::invalidDataFormat("/s/J.TXT", 1);
    // Return answers Yes because Yes is the default button, which is also checked below.
    EXPECT_EQ(show(question, Qt::Key_Return, seen), Answer::Yes);
    EXPECT_EQ(seen.title, "Error");
    EXPECT_EQ(seen.text,
              "Invalid data format in input file:/s/J.TXT, Line 1\n"
              "Do you wish to skip this file and continue?");
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(seen.defaultButton, QMessageBox::Yes);
    EXPECT_TRUE(seen.modal);
    EXPECT_TRUE(seen.overWindow);
}

// As the platform's Yes/No box, which has no escape button: neither Escape nor the close box
// answers for the user. A box with OK alone still closes on Escape.
TEST_F(MessageBoxTest, OnlyYesOrNoAnswersAQuestion) {
    bool stayedOpen = false;
    driver.whenOpens([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        QWidget* focus = QApplication::focusWidget();
        // Escape goes where a real key press would: to the focused widget inside the box if there
        // is one, otherwise to the box.
        QTest::keyClick(focus != nullptr && box->isAncestorOf(focus) ? focus : box, Qt::Key_Escape);
        box->close();
        // This is read after both Escape and close() have been tried. The box must still be
        // visible.
        stayedOpen = box->isVisible();
        // Only this click ends ShowMessage, so the call below returns No.
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(boxes.ShowMessage(messages::invalidDataFormat("/s/J.TXT", 1)), Answer::No);
    EXPECT_TRUE(stayedOpen) << "Escape or the close box answered the question";

    Seen seen;
    // A box with only OK does close on Escape, and it answers Ok.
    EXPECT_EQ(show(messages::importTerminated(), Qt::Key_Escape, seen), Answer::Ok);
}

TEST_F(MessageBoxTest, AFileNameThatLooksLikeMarkupShowsAsItIs) {
    Seen seen;
    const Message missing = messages::inputFileMissing("/s/<b>x</b><img src=a.png>.txt");
    EXPECT_EQ(show(missing, Qt::Key_Return, seen), Answer::Ok);
    EXPECT_EQ(seen.text, "Input file:/s/<b>x</b><img src=a.png>.txt doesn't exist");
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
    EXPECT_EQ(seen.defaultButton, QMessageBox::Ok);
}

TEST_F(MessageBoxTest, TheMouseIsNormalInsideABoxEvenDuringARun) {
    // This stands in for the wait cursor shown during a run. The box must show an arrow over it,
    // and the wait cursor must be back afterwards.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Seen seen;
    show(messages::importTerminated(), Qt::Key_Return, seen);
    EXPECT_EQ(seen.cursor, Qt::ArrowCursor);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // This is undone so that later tests start with no override cursor.
    QApplication::restoreOverrideCursor();
}

}  // namespace
