#pragma once

#include <string>
#include <vector>

#include <QWidget>

#include "file_choice/common_dialog.h"
#include "main_window/form.h"
#include "main_window/window_flow.h"
#include "messages/messages.h"

class QLineEdit;
class QUrl;

/// Quillet's one window: the controls, the input selection it holds for its whole life, and the
/// four buttons. Messages and file dialogs go through the services it is given.
// cppcheck-suppress ctuOneDefinitionRuleViolation ; each build has one front, so one Formatter
class Formatter : public QWidget, private WindowView {
public:
    Formatter(MessageService& boxes, CommonDialog& dialog, QWidget* parent = nullptr);

    const std::vector<std::string>& inputFiles() const { return flow_.state().inputFiles(); }
    const std::string& inputFolder() const { return flow_.state().inputFolder(); }

protected:
    // Files dragged from a file manager: anywhere but the output box, the input selection.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    /// Takes drags of files into the two text boxes; other drags, of text, stay the boxes' own.
    /// Enter on a focused button presses it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeControl(const form::Control& control);
    template <class T>
    T* child(std::string_view name) const {
        return findChild<T*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                             Qt::FindDirectChildrenOnly);
    }
    void setInputText(const std::string& text) override;
    void setOutputText(const std::string& text) override;
    std::string outputText() const override;
    void whileBusy(const std::function<void(ProgressSink&)>& run) override;
    void exitProgram() override;
    /// Takes dropped items once the drop has ended: the input selection or the output box.
    void dropFiles(const QList<QUrl>& urls, DropTarget target);
    void takeDrop(const QList<QUrl>& urls, DropTarget target);

    MessageService& boxes_;
    WindowFlow flow_;

    QLineEdit* txtInputFile;
    QLineEdit* txtOutputFile;
};
