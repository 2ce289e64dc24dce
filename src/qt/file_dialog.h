#pragma once

#include <QPointer>
#include <QWidget>

#include "file_choice/common_dialog.h"

/// The file dialog over Qt's own QFileDialog, the same on every desktop, so that it can keep
/// what the choices rely on: files from one folder, no read-only output.
class QtFileDialog : public CommonDialog {
public:
    void setParentWidget(QWidget* parent) { parent_ = parent; }

protected:
    std::optional<std::vector<std::string>> choose(const Request& request) override;

private:
    QPointer<QWidget> parent_;
};
