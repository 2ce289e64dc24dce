#pragma once

#include <QPointer>
#include <QWidget>

#include "messages/messages.h"

/// ShowMessage over QMessageBox: modal over the window, always plain text, the first button the
/// default, a question answered by Yes or No only (Escape and the close box do nothing), and
/// the normal mouse cursor while it is open.
class QtMessageService : public MessageService {
public:
    /// The window the boxes open over; until it is set they open over the whole application.
    void setParentWidget(QWidget* parent) { parent_ = parent; }
    Answer ShowMessage(const Message& message) override;

private:
    QPointer<QWidget> parent_;
};
