#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "messages/progress.h"

class QLabel;
class QProgressDialog;

/// Progress over Qt's QProgressDialog, modal to the window: it appears only once a run has lasted
/// about a second, repaints a few times a second, and its Cancel (or closing it) stops the run.
/// It goes when it goes, at the end of the run.
class QtProgressDialog : public ProgressSink {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    /// How long a run goes before the dialog appears, and how often it repaints then.
    static constexpr std::chrono::milliseconds kShowAfter{1000};
    static constexpr std::chrono::milliseconds kRepaintEvery{150};

    explicit QtProgressDialog(QWidget* window, Clock clock = std::chrono::steady_clock::now);
    ~QtProgressDialog() override;
    QtProgressDialog(const QtProgressDialog&) = delete;
    QtProgressDialog& operator=(const QtProgressDialog&) = delete;

    bool Progress(int done, int total, const std::string& path) override;

private:
    QPointer<QWidget> window_;
    Clock clock_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastPaint_;
    std::unique_ptr<QProgressDialog> dialog_;  // made only for a run that lasts
    // cppcheck-suppress unsafeClassCanLeak ; the dialog owns it, as Qt's children are owned
    QLabel* label_ = nullptr;
};
