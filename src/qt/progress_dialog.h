#pragma once

#include <chrono>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "main_window/progress_pacing.h"

class QLabel;
class QProgressDialog;

/// Progress over Qt's QProgressDialog, modal to the window, paced as PacedProgress paces; its
/// Cancel (or closing it) stops the run. It goes as the run ends, before the last message.
class QtProgressDialog : public PacedProgress {
public:
    explicit QtProgressDialog(QWidget* window, Clock clock = std::chrono::steady_clock::now);
    ~QtProgressDialog() override;
    QtProgressDialog(const QtProgressDialog&) = delete;
    QtProgressDialog& operator=(const QtProgressDialog&) = delete;
    void runEnded() override;

private:
    void create() override;
    void update(int done, int total, const std::string& text) override;
    void pumpEvents() override;
    void pumpQuietly() override;
    bool cancelled() const override;

    QPointer<QWidget> window_;
    std::unique_ptr<QProgressDialog> dialog_;  // made only for a run that lasts
    // cppcheck-suppress unsafeClassCanLeak ; the dialog owns it, as Qt's children are owned
    QLabel* label_ = nullptr;
};
