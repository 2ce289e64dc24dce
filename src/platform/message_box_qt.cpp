/*
 * Shows a Message in a modal QMessageBox over parent_, and turns the button pressed into an
 * Answer.
 */
#include "platform/message_box_qt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/qt_bytes.h"

Answer QtMessageService::ShowMessage(const Message& message) {
    QMessageBox box(parent_);
    box.setWindowTitle(fromBytes(message.title));
    // A file name such as <b>x.txt must show as it is, never as markup.
    box.setTextFormat(Qt::PlainText);
    // A plain-text box breaks lines on "\n", so each "\r\n" of the messages is turned into it.
    box.setText(fromBytes(message.text).replace("\r\n", "\n"));
    box.setIcon(message.icon == Icon::Critical ? QMessageBox::Critical : QMessageBox::NoIcon);
    if (message.buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Yes is the default button, so pressing Enter answers Yes.
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
    }
    // An arrow cursor shows over the box even while a busy cursor is set for a run, and is
    // restored as soon as exec returns.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int answer = box.exec();
    QApplication::restoreOverrideCursor();
    // An Ok box answers Ok whatever exec returned.
    if (message.buttons == Buttons::Ok) {
        return Answer::Ok;
    }
    // In a Yes/No box, any result but Yes counts as No.
    return answer == QMessageBox::Yes ? Answer::Yes : Answer::No;
}
