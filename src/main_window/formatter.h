#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "main_window/form.h"
#include "messages/messages.h"
#include "platform/file_dialog.h"
#include "platform/text_files.h"

class QLineEdit;

/// Quillet's one window: the controls, the input selection it holds for its whole life, and the
/// four buttons. Messages and file dialogs go through the services it is given.
class Formatter : public QWidget {
public:
    Formatter(MessageService& boxes, CommonDialog& dialog, QWidget* parent = nullptr);
    ~Formatter() override;

    const std::vector<std::string>& inputFiles() const { return colInputFiles; }
    const std::string& inputFolder() const { return strInputFolder; }

private:
    QWidget* makeControl(const form::Control& control);
    template <class T>
    T* child(std::string_view name) const {
        return findChild<T*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                             Qt::FindDirectChildrenOnly);
    }
    void browseInputFile();
    void browseOutputFile();
    void generateOutput();
    void exitProgram();

    MessageService& boxes_;
    CommonDialog& CommonDialog1;

    QLineEdit* txtInputFile;
    QLineEdit* txtOutputFile;

    std::vector<std::string> colInputFiles;
    std::string strInputFolder;
    std::unique_ptr<const FileSystemObject> fsoFiles;
};
