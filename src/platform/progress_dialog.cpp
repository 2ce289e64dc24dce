#include "platform/progress_dialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressDialog>

#include "platform/qt_bytes.h"

QtProgressDialog::QtProgressDialog(QWidget* window, Clock clock)
    : window_(window), clock_(std::move(clock)), start_(clock_()) {}

QtProgressDialog::~QtProgressDialog() = default;

bool QtProgressDialog::Progress(int done, int total, const std::string& path) {
    const auto now = clock_();
    if (dialog_ == nullptr) {
        if (now - start_ < kShowAfter) {
            return true;  // a quick run never shows it
        }
        dialog_ = std::make_unique<QProgressDialog>(window_);
        dialog_->setWindowTitle(QStringLiteral("Quillet"));
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setAutoReset(false);
        dialog_->setAutoClose(false);
        dialog_->setMinimumDuration(0);
        // A file name such as <b>x.txt shows as it is.
        label_ = new QLabel(dialog_.get());
        label_->setTextFormat(Qt::PlainText);
        label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        dialog_->setLabel(label_);
        dialog_->setMinimumWidth(360);
    } else if (dialog_->wasCanceled()) {
        return false;
    } else if (now - lastPaint_ < kRepaintEvery) {
        return true;
    }
    lastPaint_ = now;
    dialog_->setMaximum(total);
    dialog_->setValue(done);
    label_->setText(QCoreApplication::translate("QtProgressDialog", "%1 of %2 files\n%3")
                        .arg(done)
                        .arg(total)
                        .arg(fromBytes(path)));
    dialog_->show();
    // Repaints the window and the dialog, and takes a click on Cancel.
    QCoreApplication::processEvents();
    return !dialog_->wasCanceled();
}
