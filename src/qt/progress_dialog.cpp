/*
 * Gives PacedProgress's hooks a Qt body: create builds a window-modal QProgressDialog with a
 * plain-text label, update sets its range, value and text and shows it, cancelled reads its
 * Cancel, and runEnded drops it.
 */
#include "qt/progress_dialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressDialog>

#include "qt/bytes.h"

QtProgressDialog::QtProgressDialog(QWidget* window, Clock clock)
    : PacedProgress(std::move(clock)), window_(window) {}

QtProgressDialog::~QtProgressDialog() = default;

void QtProgressDialog::runEnded() {
    // Cleared first: the label is the dialog's child and goes with it, so this pointer would
    // otherwise be left dangling.
    label_ = nullptr;
    dialog_.reset();
}

void QtProgressDialog::create() {
    dialog_ = std::make_unique<QProgressDialog>(window_);
    dialog_->setWindowTitle(QStringLiteral("Quillet"));
    // What a screen reader announces as it appears, before it reads the label.
    dialog_->setAccessibleName(QStringLiteral("Quillet: generating the output file"));
    dialog_->setWindowModality(Qt::WindowModal);
    // Reaching the maximum neither resets nor hides the dialog; it stays until runEnded.
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    dialog_->setMinimumDuration(0);
    // A file name such as <b>x.txt shows as it is.
    label_ = new QLabel(dialog_.get());
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    dialog_->setLabel(label_);
    dialog_->setMinimumWidth(360);
}

void QtProgressDialog::update(int done, int total, const std::string& text) {
    dialog_->setMaximum(total);
    dialog_->setValue(done);
    label_->setText(fromBytes(text));
    dialog_->show();
}

void QtProgressDialog::pumpEvents() {
    QCoreApplication::processEvents();
}

void QtProgressDialog::pumpQuietly() {
    // Keys and clicks wait meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool QtProgressDialog::cancelled() const {
    // False when no dialog exists, before create or after runEnded.
    return dialog_ != nullptr && dialog_->wasCanceled();
}
