#include "qt/message_box.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include "qt/bytes.h"

namespace {

// A question has no escape button, as the platform's Yes/No box has none: Escape and the close
// box do nothing, where Qt's would answer No for the user. Only Yes or No answers it.
class Box : public QMessageBox {
public:
    Box(QWidget* parent, Buttons buttons)
        : QMessageBox(parent), question_(buttons == Buttons::YesNo) {}

protected:
    // cppcheck-suppress unusedFunction ; Qt calls it
    void keyPressEvent(QKeyEvent* event) override {
        if (question_ && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    // cppcheck-suppress unusedFunction ; Qt calls it
    void closeEvent(QCloseEvent* event) override {
        if (question_) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

private:
    bool question_;
};

}  // namespace

Answer QtMessageService::ShowMessage(const Message& message) {
    Box box(parent_, message.buttons);
    box.setWindowTitle(fromBytes(message.title));
    // A file name such as <b>x.txt must show as it is, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(fromBytes(message.text).replace("\r\n", "\n"));
    box.setIcon(message.icon == Icon::Critical ? QMessageBox::Critical : QMessageBox::NoIcon);
    if (message.buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
    }
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int answer = box.exec();
    QApplication::restoreOverrideCursor();
    if (message.buttons == Buttons::Ok) {
        return Answer::Ok;
    }
    return answer == QMessageBox::Yes ? Answer::Yes : Answer::No;
}
