#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "messages/progress.h"

class QLabel;
class QProgressDialog;

/// Progress over Qt's QProgressDialog, modal to the window, paced by ProgressPacing; its Cancel
/// (or closing it) stops the run. It goes when it goes, at the end of the run.
class QtProgressDialog : public ProgressSink {
public:
    using Clock = ProgressPacing::Clock;

    explicit QtProgressDialog(QWidget* window, Clock clock = std::chrono::steady_clock::now);
    ~QtProgressDialog() override;
    QtProgressDialog(const QtProgressDialog&) = delete;
    QtProgressDialog& operator=(const QtProgressDialog&) = delete;

    bool Progress(int done, int total, const std::string& path) override;

private:
    QPointer<QWidget> window_;
    ProgressPacing pacing_;
    std::unique_ptr<QProgressDialog> dialog_;  // made only for a run that lasts
    // cppcheck-suppress unsafeClassCanLeak ; the dialog owns it, as Qt's children are owned
    QLabel* label_ = nullptr;
};
