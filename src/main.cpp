#include <QApplication>

#include "main_window/formatter.h"
#include "platform/file_dialog_qt.h"
#include "platform/message_box.h"
#include "platform/text_files.h"
#include "version.h"

int main(int argc, char* argv[]) {
    IgnoreWriteSignals();
    QApplication app(argc, argv);
    QApplication::setApplicationName(kProductName);
    QApplication::setApplicationVersion(kFileVersion);

    QtMessageService boxes;
    QtFileDialog dialog;
    Formatter window(boxes, dialog);
    boxes.setParentWidget(&window);
    dialog.setParentWidget(&window);
    window.show();
    return QApplication::exec();
}
