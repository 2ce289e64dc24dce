/*
 * Shows file choices in Qt's non-native QFileDialog and returns the chosen paths as the core's
 * bytes with native separators, or nothing on cancel. choose() turns the request's flags into Qt's
 * accept and file modes, and its pipe-separated filter into Qt name filters. ChoiceDialog checks
 * each chosen file before Qt's own accept runs: the files must share one folder, and for a save,
 * read-only files are refused and replacing an existing file is asked in plain text.
 */
#include "qt/file_dialog.h"

#include <algorithm>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "qt/bytes.h"

namespace {

// "Text (*.txt)|*.txt" becomes the one filter "Text (*.txt)".
QStringList nameFilters(const std::string& filter) {
    const QStringList parts = fromBytes(filter).split('|');
    QStringList filters;
    // Parts come in description and pattern pairs, and a trailing unpaired part is skipped. For
    // example, "Data|*.csv;*.tsv" gives the patterns "*.csv *.tsv" and the filter "Data (*.csv
    // *.tsv)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = QString(parts[i + 1]).replace(';', ' ');
        const QString& description = parts[i];
        // A description that already shows its patterns in parentheses, such as "Text (*.txt)", is
        // kept as it is.
        filters << (description.contains('(' + patterns + ')')
                        ? description
                        : description + " (" + patterns + ')');
    }
    return filters;
}

bool isReadOnly(const QFileInfo& file) {
    constexpr auto kAnyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    // An existing file counts as read-only when this process cannot write it or when none of its
    // write permission bits is set; a missing file never counts.
    return file.exists() && (!file.isWritable() || !(file.permissions() & kAnyWrite));
}

// Refuses, before Qt's own checks and its question about replacing, what the choice may not be.
class ChoiceDialog : public QFileDialog {
public:
    ChoiceDialog(QWidget* parent, bool refuseReadOnly, bool askBeforeReplacing)
        : QFileDialog(parent),
          refuseReadOnly_(refuseReadOnly),
          askBeforeReplacing_(askBeforeReplacing) {}

    void accept() override {
        QString folder;
        for (const QString& file : selectedFiles()) {
            const QFileInfo info(file);
            if (info.isDir()) {
                continue;  // Qt's own accept opens it
            }
            // The first chosen file that is not a folder fixes the folder that every other file
            // must share.
            if (folder.isEmpty()) {
                folder = info.absolutePath();
            }
            if (info.absolutePath() != folder) {
                refuse(tr("Choose files from one folder only."));
                return;
            }
            if (refuseReadOnly_ && isReadOnly(info)) {
                refuse(QDir::toNativeSeparators(file) +
                       tr("\nThis file is read-only.\nChoose another name."));
                return;
            }
            // A No answer leaves the dialog open for another name, without accepting.
            if (askBeforeReplacing_ && info.exists() && !replaceAllowed(info.fileName())) {
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    void refuse(const QString& why) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), why, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }

    // Yes replaces; No goes back to the dialog for another name.
    bool replaceAllowed(const QString& name) {
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        tr("%1 already exists.\nDo you want to replace it?").arg(name),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }

    bool refuseReadOnly_;
    bool askBeforeReplacing_;
};

}  // namespace

std::optional<std::vector<std::string>> QtFileDialog::choose(const Request& request) {
    using namespace dialog_flags;
    const bool open = request.kind == Kind::Open;
    // Both checks apply only to a save; an open dialog never refuses read-only files or asks about
    // replacing.
    ChoiceDialog dialog(parent_, !open && (request.flags & kNoReadOnlyReturn),
                        !open && (request.flags & kOverwritePrompt));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Multi-select takes precedence over must-exist; with neither flag, any name is accepted, even
    // one that does not exist yet.
    dialog.setFileMode((request.flags & kAllowMultiSelect) ? QFileDialog::ExistingFiles
                       : (request.flags & kFileMustExist)  ? QFileDialog::ExistingFile
                                                           : QFileDialog::AnyFile);
    // Qt's own question renders a file name as markup; ours asks in plain text.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(nameFilters(request.filter));
    // Like the classic dialog, it opens in the current directory, where the last choice left it.
    dialog.setDirectory(QDir::currentPath());
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList files = dialog.selectedFiles();
    // Paths keep Qt's order, each converted to native separators and then to the core's bytes.
    std::vector<std::string> paths(static_cast<std::size_t>(files.size()));
    std::transform(files.begin(), files.end(), paths.begin(),
                   [](const QString& file) { return toBytes(QDir::toNativeSeparators(file)); });
    return paths;
}
