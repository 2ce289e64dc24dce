/*
 * The Qt main window. The constructor builds every label, text box and button at fixed twip
 * positions converted to pixels, sets fonts, tab order and focus, and connects each button to a
 * handler. Each handler's work runs through RunHandler with the message service. Browsing for
 * input fills colInputFiles and strInputFolder. generateOutput later passes them to
 * GenerateOutput, with the output box's text as bytes and a FileSystemObject made on first use and
 * kept for the window's life.
 */
#include "main_window/formatter.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>

#include "file_choice/input_choice.h"
#include "file_choice/output_choice.h"
#include "generation/output_run.h"
#include "platform/progress_dialog.h"
#include "platform/qt_bytes.h"
#include "platform/text_files.h"
#include "resources/quillet_16.xpm"
#include "resources/quillet_32.xpm"

namespace {

// The layout is drawn in twips; at 96 dots per inch a pixel is 15 of them.
QRect fromTwips(int left, int top, int width, int height) {
    // Integer division truncates: 1215 twips is 81 pixels, and 4335 is 289.
    return {left / 15, top / 15, width / 15, height / 15};
}

// A push button whose caption wraps at word boundaries, centred, where one line does not fit.
// Its text stays the caption, which is what assistive technology reads.
class WrappingButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // cppcheck-suppress unusedFunction ; Qt calls it
    void paintEvent(QPaintEvent*) override {
        // The style draws the frame with an empty text, so the caption is not drawn twice. The
        // caption is then drawn word-wrapped and centred in the contents rectangle, greyed through
        // isEnabled when the button is disabled.
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        QPainter painter(this);
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
        const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        style()->drawItemText(&painter, area, Qt::AlignCenter | Qt::TextWordWrap, palette(),
                              isEnabled(), text(), QPalette::ButtonText);
    }
};

// The busy cursor, for as long as a run works.
class BusyCursor {
public:
    // Override cursors stack, so each BusyCursor pushes one and its destructor pops that one, also
    // when the run's work throws.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

QFont dialogFont(double points) {
    QFont font;
    // Liberation Sans has Arial's metrics, which the layout was measured in.
    font.setFamilies({"Liberation Sans", "Arial", "Helvetica"});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    return font;
}

}  // namespace

Formatter::Formatter(MessageService& boxes, CommonDialog& dialog, QWidget* parent)
    : QWidget(parent), boxes_(boxes), CommonDialog1(dialog) {
    setObjectName("Formatter");
    setWindowTitle("Quillet Version 1.2");
    QIcon icon;
    icon.addPixmap(QPixmap(quillet_16_xpm));
    icon.addPixmap(QPixmap(quillet_32_xpm));
    setWindowIcon(icon);
    setFont(dialogFont(8.25));
    // 605 by 247 pixels is the 9075 by 3705 twip client area at 15 twips a pixel.
    setFixedSize(605, 247);

    // Labels are plain text, so an ampersand or markup in a caption shows as written.
    const auto label = [this](const char* name, const char* text, QRect where) {
        auto* made = new QLabel(text, this);
        made->setObjectName(name);
        made->setTextFormat(Qt::PlainText);
        made->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        made->setGeometry(where);
        return made;
    };
    const auto textBox = [this](const char* name, QLabel* label, QRect where) {
        auto* made = new QLineEdit(this);
        made->setObjectName(name);
        // The box is named for assistive technology by its label's text, such as "Job Statistics
        // Files:".
        made->setAccessibleName(label->text());
        made->setGeometry(where);
        return made;
    };
    const auto button = [](QPushButton* made, const char* name, QRect where) {
        made->setObjectName(name);
        made->setAutoDefault(false);
        made->setGeometry(where);
        return made;
    };

    Label4 = label("Label4", "Varnis Tormelo Quillet", fromTwips(2160, 0, 4335, 375));
    QFont title = dialogFont(11.25);
    title.setBold(true);
    title.setItalic(true);
    Label4->setFont(title);
    QPalette blue = Label4->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    // WindowText is the role a QLabel draws its text in, here pure blue.
    Label4->setPalette(blue);

    Label3 = label("Label3",
                   "This program creates a comma delimited file from one or more Tormelo job "
                   "statistics files.",
                   fromTwips(2160, 360, 4215, 615));
    Label3->setWordWrap(true);

    Label1 = label("Label1", "Job Statistics Files:", fromTwips(120, 1200, 1815, 255));
    txtInputFile = textBox("txtInputFile", Label1, fromTwips(1560, 1200, 4935, 285));
    // The label runs from 120 to 1935 twips, past the box's left edge at 1560.
    txtInputFile->raise();  // the box covers the label where they overlap
    cmdBrowseInputFile = button(new QPushButton("Browse...", this), "cmdBrowseInputFile",
                                fromTwips(6600, 1200, 975, 375));

    Label2 = label("Label2", "Output File:", fromTwips(480, 1800, 975, 255));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignTop);
    txtOutputFile = textBox("txtOutputFile", Label2, fromTwips(1560, 1800, 4935, 285));
    cmdBrowseOutputFile = button(new QPushButton("Browse...", this), "cmdBrowseOutputFile",
                                 fromTwips(6600, 1800, 975, 375));

    cmdImport = button(new WrappingButton("Generate Output File", this), "cmdImport",
                       fromTwips(6480, 2520, 1215, 495));
    cmdExit = button(new QPushButton("Exit", this), "cmdExit", fromTwips(7920, 2520, 1095, 495));

    // The chained pairs set the focus order: input box, Generate, output box, the two Browse
    // buttons, then Exit.
    setTabOrder(txtInputFile, cmdImport);
    setTabOrder(cmdImport, txtOutputFile);
    setTabOrder(txtOutputFile, cmdBrowseInputFile);
    setTabOrder(cmdBrowseInputFile, cmdBrowseOutputFile);
    setTabOrder(cmdBrowseOutputFile, cmdExit);
    txtInputFile->setFocus();

    connect(cmdBrowseInputFile, &QPushButton::clicked, this, &Formatter::browseInputFile);
    connect(cmdBrowseOutputFile, &QPushButton::clicked, this, &Formatter::browseOutputFile);
    connect(cmdImport, &QPushButton::clicked, this, &Formatter::generateOutput);
    connect(cmdExit, &QPushButton::clicked, this, &Formatter::exitProgram);
}

Formatter::~Formatter() = default;

void Formatter::browseInputFile() {
    RunHandler(boxes_, [this] {
        // Emptied first: a cancelled or failed choice leaves no selection behind.
        colInputFiles.clear();
        // If ChooseInputFiles throws, the lines below never run: the list is already empty, while
        // the folder and the box keep their former values.
        InputChoice choice = ChooseInputFiles(CommonDialog1);
        colInputFiles = std::move(choice.names);
        strInputFolder = std::move(choice.folder);
        txtInputFile->setText(fromBytes(choice.boxText));
    });
}

void Formatter::browseOutputFile() {
    RunHandler(boxes_,
               [this] { txtOutputFile->setText(fromBytes(ChooseOutputFile(CommonDialog1))); });
}

void Formatter::generateOutput() {
    RunHandler(boxes_, [this] {
        // Made on the first generation only, and reused by every later one.
        if (!fsoFiles) {
            fsoFiles = std::make_unique<const FileSystemObject>();
        }
        // The busy cursor and the progress dialog are scoped to the lambda, so both go when
        // GenerateOutput returns or throws.
        const BusyCursor busy;
        QtProgressDialog progress(this);
        // The returned RunOutcome is dropped, since the run has already shown its ending message.
        GenerateOutput(colInputFiles, strInputFolder, toBytes(txtOutputFile->text()), *fsoFiles,
                       boxes_, progress);
    });
}

void Formatter::exitProgram() {
    // The state goes with the process.
    QCoreApplication::exit(0);
}
