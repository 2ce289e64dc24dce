/*
 * Hands the next modal widget to a callback, and makes sure no modal can hang a test. A timer
 * checks every 10 ms for an active modal widget. It passes the first one it finds to the callback,
 * or fails the test once the timeout has passed with none. A second timer fires at twice the
 * timeout and closes whatever modals remain. Both timers are children of timers_, so they stop
 * when the driver is destroyed.
 */
#include "gui_support.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace test {

void ModalDriver::whenOpens(const std::function<void(QWidget*)>& act, int timeoutMs) {
    auto* poll = new QTimer(&timers_);
    auto elapsed = std::make_shared<int>(0);
    // elapsed counts ticks, 10 ms each, not wall time. With the 5000 ms default, the failure is
    // reported on the 501st tick, when elapsed first exceeds 5000.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, elapsed, timeoutMs] {
        *elapsed += 10;
        // The modal is handed over at most once, because the poll stops before act runs.
        if (QPointer<QWidget> modal = QApplication::activeModalWidget()) {
            poll->stop();
            act(modal);
        } else if (*elapsed > timeoutMs) {
            poll->stop();
            ADD_FAILURE() << "no modal opened in time";
        }
    });
    poll->start(10);
    QTimer::singleShot(timeoutMs * 2, &timers_, [] {
        // Closes every modal left, the innermost first, so that the test ends instead of hanging.
        for (int left = 10; left > 0; --left) {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) {
                break;
            }
            const auto* box = qobject_cast<QMessageBox*>(modal);
            ADD_FAILURE() << "a modal stayed open: " << modal->metaObject()->className() << " "
                          << (box != nullptr ? box->text().toStdString() : std::string());
            // A QDialog is rejected so that its exec() returns, and any other widget is just
            // closed.
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            } else {
                modal->close();
            }
        }
    });
}

}  // namespace test
