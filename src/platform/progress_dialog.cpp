/*
 * Shows a run's progress in a Qt progress dialog. The dialog is made on the first call that the
 * pacing lets through, and each later due call updates it. Any call after a click on Cancel
 * returns false, so the run can stop.
 */
#include "platform/progress_dialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressDialog>

#include "platform/qt_bytes.h"

QtProgressDialog::QtProgressDialog(QWidget* window, Clock clock)
    : window_(window), pacing_(std::move(clock)) {}

QtProgressDialog::~QtProgressDialog() = default;

bool QtProgressDialog::Progress(int done, int total, const std::string& path) {
    const bool due = pacing_.due();
    if (dialog_ != nullptr && dialog_->wasCanceled()) {
        return false;
    }
    if (!due) {
        return true;
    }
    if (dialog_ == nullptr) {
        dialog_ = std::make_unique<QProgressDialog>(window_);
        dialog_->setWindowTitle(QStringLiteral("Quillet"));
        dialog_->setWindowModality(Qt::WindowModal);
        // Neither reset nor close it when the value reaches the maximum; it stays up until the
        // object goes.
        dialog_->setAutoReset(false);
        dialog_->setAutoClose(false);
        // Shows at once, since the pacing has already chosen when.
        dialog_->setMinimumDuration(0);
        // A file name such as <b>x.txt shows as it is.
        label_ = new QLabel(dialog_.get());
        label_->setTextFormat(Qt::PlainText);
        label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        dialog_->setLabel(label_);
        dialog_->setMinimumWidth(360);
    }
    dialog_->setMaximum(total);
    dialog_->setValue(done);
    label_->setText(fromBytes(ProgressText(done, total, path)));
    dialog_->show();
    // Repaints the window and the dialog, and takes a click on Cancel.
    QCoreApplication::processEvents();
    // Sees a Cancel click that processEvents just took in.
    return !dialog_->wasCanceled();
}
