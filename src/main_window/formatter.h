#pragma once

#include <string>
#include <vector>

#include <QWidget>

#include "main_window/form.h"
#include "main_window/window_state.h"
#include "messages/messages.h"
#include "platform/file_dialog.h"

class QLineEdit;

/// Quillet's one window: the controls, the input selection it holds for its whole life, and the
/// four buttons. Messages and file dialogs go through the services it is given.
// cppcheck-suppress ctuOneDefinitionRuleViolation ; each build has one front, so one Formatter
class Formatter : public QWidget {
public:
    Formatter(MessageService& boxes, CommonDialog& dialog, QWidget* parent = nullptr);

    const std::vector<std::string>& inputFiles() const { return state_.inputFiles(); }
    const std::string& inputFolder() const { return state_.inputFolder(); }

private:
    QWidget* makeControl(const form::Control& control);
    template <class T>
    T* child(std::string_view name) const {
        return findChild<T*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                             Qt::FindDirectChildrenOnly);
    }
    /// Runs the handler a button of the table names.
    void perform(form::Action action);
    void browseInputFile();
    void browseOutputFile();
    void generateOutput();
    void exitProgram();

    MessageService& boxes_;
    WindowState state_;

    QLineEdit* txtInputFile;
    QLineEdit* txtOutputFile;
};
