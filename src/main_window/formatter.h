#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "messages/messages.h"
#include "platform/file_dialog.h"
#include "platform/text_files.h"

class QLabel;
class QLineEdit;
class QPushButton;

/// Quillet's one window: the controls, the input selection it holds for its whole life, and the
/// four buttons. Messages and file dialogs go through the services it is given.
class Formatter : public QWidget {
public:
    Formatter(MessageService& boxes, CommonDialog& dialog, QWidget* parent = nullptr);
    ~Formatter() override;

    const std::vector<std::string>& inputFiles() const { return colInputFiles; }
    const std::string& inputFolder() const { return strInputFolder; }

private:
    void browseInputFile();
    void browseOutputFile();
    void generateOutput();
    void exitProgram();

    MessageService& boxes_;
    CommonDialog& CommonDialog1;

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLineEdit* txtInputFile;
    QLineEdit* txtOutputFile;
    QPushButton* cmdBrowseInputFile;
    QPushButton* cmdBrowseOutputFile;
    QPushButton* cmdImport;
    QPushButton* cmdExit;

    std::vector<std::string> colInputFiles;
    std::string strInputFolder;
    std::unique_ptr<const FileSystemObject> fsoFiles;
};
